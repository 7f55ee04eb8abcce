// What every reading that names pieces shares, whatever the form it reads:
// a piece named, where it stands (its offset in bytes and its number in
// characters), the first bytes of it that are kept, and the list of those
// named. PieceFaultFinder names the pieces of a byte-set text that the
// lenient reading does not take as one byte; FormDecoder names those of the
// other forms that are not one byte of their form.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    if (length_ < start_.size()) start_[length_] = static_cast<char>(byte);
    ++length_;
  }
  std::uint64_t length() const { return length_; }
  std::string_view start() const {
    return {start_.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(length_, start_.size()))};
  }

  // Names the open piece.
  void Name(PieceFault::Kind kind, std::uint32_t value);

  std::uint64_t count() const { return count_; }
  const std::vector<PieceFault>& kept() const { return kept_; }

 private:
  const std::size_t keep_;
  std::uint64_t count_ = 0;
  std::vector<PieceFault> kept_;
  std::uint64_t offset_ = 0;
  std::uint64_t character_ = 0;
  std::uint64_t length_ = 0;
  std::array<char, PieceFault::kStartKept> start_{};
};

}  // namespace detail
}  // namespace plimsett
