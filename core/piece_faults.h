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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plimsett {

struct PieceFault {
  enum class Kind : std::uint8_t {
    kNoNumber = 1,     // no digits: "hello", "-", "x97"
    kTextAfterNumber,  // more after the number: "97 98 99" is read as 97, "0x61" as 0
    kOutOfRange,       // a number past 0..255 or below it: "256", "-1"
    kZero,             // the number 0: it stands for the zero byte, which no text holds
  };
  Kind kind = Kind::kNoNumber;
  std::uint64_t offset = 0;     // of its first byte, counted from the first byte fed
  std::uint64_t character = 0;  // its first character's number from 0 (see CountCharacters)
  std::uint64_t length = 0;     // its bytes, without the comma that ends it
  std::uint32_t value = 0;      // what it reads as, modulo 2^32; 0 for kNoNumber
  std::string start;            // its first bytes, up to kStartKept, no character cut

  // The bytes the lenient reading gives for it: `value`'s bytes less the zeros.
  std::string Bytes() const;
};

// Fed a byte-set text chunk by chunk: a piece, a sign or a two-byte
// character cut by a chunk boundary is carried over, so the faults found
// are the same wherever the chunks end.
class PieceFaultFinder {
 public:
  static constexpr std::size_t kStartKept = 32;

  // Keeps the first `keep` faults, and counts them all.
  explicit PieceFaultFinder(std::size_t keep) : keep_(keep) {}

  // Where a position in characters is wanted as well (the page counts its
  // text in characters of its code page): the number of bytes of a
  // character that begins with each byte value, 1 to 4. With
  // `fourByteCodes` (GB18030), a character of two bytes whose second byte
  // is a digit 30-39 is one of four.
  using CharacterLengths = std::array<std::uint8_t, 256>;
  void CountCharacters(const CharacterLengths& lengths, bool fourByteCodes = false) {
    lengths_ = &lengths;
    fourByteCodes_ = fourByteCodes;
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

  std::uint64_t count() const { return count_; }
  const std::vector<PieceFault>& kept() const { return kept_; }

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
  void Keep(std::uint8_t byte);
  void EndPiece();
  void StartPiece();

  const std::size_t keep_;
  const CharacterLengths* lengths_ = nullptr;
  bool fourByteCodes_ = false;
  std::uint64_t count_ = 0;
  std::vector<PieceFault> kept_;

  std::uint64_t fed_ = 0;         // bytes read so far
  std::uint64_t characters_ = 0;  // characters begun so far
  unsigned characterLeft_ = 0;    // bytes of the last character still to come
  bool secondByte_ = false;       // the next byte is the second of a two-byte character

  // The open piece.
  std::uint64_t pieceOffset_ = 0;
  std::uint64_t pieceCharacter_ = 0;
  std::uint64_t pieceLength_ = 0;
  std::string pieceStart_;
  Phase phase_ = Phase::kBlank;
  bool negative_ = false;
  bool hadDigits_ = false;
  bool pastByte_ = false;  // the digits so far make more than 255
  std::uint32_t value_ = 0;
  bool havePendingLead_ = false;
  std::uint8_t pendingLead_ = 0;
};

}  // namespace plimsett
