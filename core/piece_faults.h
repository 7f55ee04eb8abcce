// The pieces of a byte-set text that the lenient reading does not take as
// exactly one byte. DecodeByteSetText reads them as the window does and
// says nothing; this finds each of them, so that the page can list them and
// bytesettext decode --strict can refuse them. It cuts pieces exactly as
// the decoder does: at every comma that is not the second byte of a
// character.
//
// Lose nothing, and so are never named: an empty piece, a piece of blanks
// only (a final line break), blanks before or after a number, a sign "+",
// leading zeros, full-width digits, and the final comma.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/form.h"
#include "core/form_hint.h"
#include "core/named_pieces.h"

namespace plimsett {

// Fed a byte-set text chunk by chunk: a piece, a sign or a two-byte
// character cut by a chunk boundary is carried over, so the faults found
// are the same wherever the chunks end.
class PieceFaultFinder {
 public:
  static constexpr std::size_t kStartKept = PieceFault::kStartKept;

  // Keeps the first `keep` faults, and counts them all.
  explicit PieceFaultFinder(std::size_t keep) : named_(keep) {}

  // Positions in characters as well (see CharacterLengths). With
  // `fourByteCodes` (GB18030), a character of two bytes whose second byte
  // is a digit 30-39 is one of four.
  using CharacterLengths = plimsett::CharacterLengths;
  void CountCharacters(const CharacterLengths& lengths, bool fourByteCodes = false) {
    characters_.CountBy(lengths, fourByteCodes);
  }

  void Check(std::string_view chunk);
  // Takes the next bytes of the input as Check does, where they are known
  // to be whole pieces of ASCII, each with its comma, none of which is
  // named (ByteSetTextDecoder::Decode's `sound`): only counted, unless the
  // input so far ended inside a piece, when they are checked after all.
  void SkipSound(std::string_view wholePieces);
  // The input ends here: judges the open piece as it stands. The input may
  // end early too, at a fault of another kind (a zero byte).
  void Finish();

  std::uint64_t count() const { return named_.count(); }
  const std::vector<PieceFault>& kept() const { return named_.kept(); }

  // The other form that the pieces named so far look like, or decimal
  // (form_hint.h).
  Form LooksLike() const { return hint_.LooksLike(); }

 private:
  // Where the open piece stands.
  enum class Phase : std::uint8_t {
    kBlank,   // blanks at most so far
    kSign,    // a sign, no digit yet
    kDigits,  // in the number
    kAfter,   // blanks after the number
    kRest,    // something else: what follows is not read
  };

  void Read(std::uint8_t c);
  void EndPiece();
  void StartPiece();

  detail::NamedPieces named_;
  FormHint hint_;
  std::uint64_t fed_ = 0;  // bytes read so far
  detail::CharacterCounter characters_;

  // The open piece.
  Phase phase_ = Phase::kBlank;
  bool negative_ = false;
  bool hadDigits_ = false;
  bool pastByte_ = false;  // the digits so far make more than 255
  std::uint32_t value_ = 0;
  bool havePendingLead_ = false;
  std::uint8_t pendingLead_ = 0;
};

}  // namespace plimsett
