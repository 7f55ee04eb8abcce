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
//
// What a piece named is, and the bookkeeping of naming pieces, are shared
// with the readings of the other forms (forms.h), which name the pieces
// that are not one byte of their form.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/form.h"
#include "core/form_hint.h"

namespace plimsett {

struct PieceFault {
  // In the byte-set text, what the lenient reading makes of the piece. In
  // another form (forms.h), why the piece is not one byte of that form;
  // such a piece gives no bytes at all.
  enum class Kind : std::uint8_t {
    kNoNumber = 1,     // no digits: "hello", "-", "x97"; in a form, no byte of it: "zz", "0x", "d"
    kTextAfterNumber,  // more after the number: "97 98 99" is read as 97, "0x61" as 0;
                       // in a form, more after its byte: "0xd6zz", "-42 -48", "\xd6abc"
    kOutOfRange,       // a number past 0..255 or below it: "256", "-1"; in a form, past
                       // its byte: "0x1FF", "-129", "128" (signed)
    kZero,             // the number 0: it stands for the zero byte, which no text holds
  };
  Kind kind = Kind::kNoNumber;
  std::uint64_t offset = 0;     // of its first byte, counted from the first byte fed
  std::uint64_t character = 0;  // its first character's number from 0 (see CountCharacters)
  std::uint64_t length = 0;     // its bytes, without the separator that ends it
  std::uint32_t value = 0;      // its number, modulo 2^32 (negated after a minus); 0 for kNoNumber
  std::string start;            // its first bytes, up to kStartKept, no character cut

  static constexpr std::size_t kStartKept = 32;

  // The bytes the lenient reading of the byte-set text gives for it:
  // `value`'s bytes less the zeros.
  std::string Bytes() const;
};

// Where a position in characters is wanted as well (the page counts its
// text in characters of its code page): the number of bytes of a character
// that begins with each byte value, 1 to 4.
using CharacterLengths = std::array<std::uint8_t, 256>;

namespace detail {

// The characters begun so far: one a byte, or by a code page's lengths.
// With `fourByteCodes` (GB18030), a character of two bytes whose second
// byte is a digit 30-39 is one of four.
class CharacterCounter {
 public:
  void CountBy(const CharacterLengths& lengths, bool fourByteCodes) {
    lengths_ = &lengths;
    fourByteCodes_ = fourByteCodes;
  }

  // Takes the next byte of the input.
  void Take(std::uint8_t b) {
    if (lengths_ == nullptr) {
      ++characters_;
    } else if (left_ > 0) {
      --left_;
      if (secondByte_ && fourByteCodes_ && b >= '0' && b <= '9') left_ += 2;
      secondByte_ = false;
    } else {
      ++characters_;
      left_ = (*lengths_)[b] - 1u;
      secondByte_ = left_ == 1;
    }
  }
  // Takes `n` bytes of ASCII that begin at a character's start.
  void TakeAscii(std::uint64_t n) { characters_ += n; }

  // Whether the next byte begins a character.
  bool AtStart() const { return left_ == 0; }
  std::uint64_t characters() const { return characters_; }

 private:
  const CharacterLengths* lengths_ = nullptr;
  bool fourByteCodes_ = false;
  std::uint64_t characters_ = 0;
  unsigned left_ = 0;        // bytes of the last character still to come
  bool secondByte_ = false;  // the next byte is the second of a two-byte character
};

// The open piece and the pieces named: the first `keep` kept, all counted.
class NamedPieces {
 public:
  explicit NamedPieces(std::size_t keep) : keep_(keep) {}

  // A piece opens at byte `offset`, which begins character `character`.
  void Open(std::uint64_t offset, std::uint64_t character) {
    offset_ = offset;
    character_ = character;
    length_ = 0;
  }
  // The open piece's next byte.
  void Keep(std::uint8_t byte) {
    if (length_ < start_.size())
      start_[static_cast<std::size_t>(length_)] = static_cast<char>(byte);
    ++length_;
  }
  // The open piece: where it began, and its bytes so far.
  std::uint64_t offset() const { return offset_; }
  std::uint64_t length() const { return length_; }
  std::string_view start() const {
    return {start_.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(length_, start_.size()))};
  }

  // Names the open piece.
  void Name(PieceFault::Kind kind, std::uint32_t value);

  std::uint64_t count() const { return count_; }
  const std::vector<PieceFault>& kept() const { return kept_; }
  // The last piece named, kept or not: its kind and value.
  PieceFault::Kind lastKind() const { return lastKind_; }
  std::uint32_t lastValue() const { return lastValue_; }

 private:
  const std::size_t keep_;
  std::uint64_t count_ = 0;
  PieceFault::Kind lastKind_ = PieceFault::Kind::kNoNumber;
  std::uint32_t lastValue_ = 0;
  std::vector<PieceFault> kept_;
  std::uint64_t offset_ = 0;
  std::uint64_t character_ = 0;
  std::uint64_t length_ = 0;
  std::array<char, PieceFault::kStartKept> start_{};
};

}  // namespace detail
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
