#include "core/plain_pieces.h"

#include <bit>

#include "core/byte_lanes.h"
#include "core/vector_lanes.h"

namespace plimsett::detail {

namespace {

// Bit i for byte i of the window.
struct DigitMasks {
  std::uint64_t commas = 0;
  std::uint64_t digits = 0;
  std::uint64_t zero = 0;       // '0'
  std::uint64_t two = 0;        // '2'
  std::uint64_t five = 0;       // '5'
  std::uint64_t aboveTwo = 0;   // '3' to '9'
  std::uint64_t aboveFive = 0;  // '6' to '9'
};

DigitMasks WordMasks(const std::uint8_t* p) {
  DigitMasks m;
  for (unsigned word = 0; word < kPlainPiecesWindow / 8; ++word) {
    const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
    const auto bits = [word](std::uint64_t high) {
      return std::uint64_t{LaneBits(high)} << (8 * word);
    };
    m.commas |= bits(LanesEqual(x, ','));
    m.digits |= bits(LanesInRange(x, '0', '9'));
    m.zero |= bits(LanesEqual(x, '0'));
    m.two |= bits(LanesEqual(x, '2'));
    m.five |= bits(LanesEqual(x, '5'));
    m.aboveTwo |= bits(LanesInRange(x, '3', '9'));
    m.aboveFive |= bits(LanesInRange(x, '6', '9'));
  }
  return m;
}

#if PLIMSETT_VECTOR_LANES
DigitMasks VectorMasks(const std::uint8_t* p) {
  DigitMasks m;
  for (unsigned block = 0; block < kPlainPiecesWindow / 16; ++block) {
    const Lanes::Vector x = Lanes::Load(p + 16 * block);
    m.commas |= VectorBits(Equal(x, ','), block);
    m.digits |= VectorBits(InRange(x, '0', 9), block);
    m.zero |= VectorBits(Equal(x, '0'), block);
    m.two |= VectorBits(Equal(x, '2'), block);
    m.five |= VectorBits(Equal(x, '5'), block);
    m.aboveTwo |= VectorBits(InRange(x, '3', 6), block);
    m.aboveFive |= VectorBits(InRange(x, '6', 3), block);
  }
  return m;
}
#endif

constexpr std::uint64_t BelowLowest(std::uint64_t bits) {
  return bits == 0 ? ~std::uint64_t{0} : (bits & (0 - bits)) - 1;
}

std::size_t PlainPieces(const DigitMasks& m) {
  // Only what comes before the first byte that is neither digit nor comma.
  const std::uint64_t before = BelowLowest(~(m.commas | m.digits));
  const std::uint64_t digits = m.digits & before;
  // The window begins a piece, so bit 0 begins a number if it is a digit.
  const std::uint64_t starts = digits & ~(digits << 1);
  const std::uint64_t four = digits & (digits >> 1) & (digits >> 2) & (digits >> 3);
  const std::uint64_t three = starts & (digits >> 1) & (digits >> 2);
  // Of three digits, those past 255: 3xx to 9xx, 26x to 29x, 256 to 259.
  const std::uint64_t past255 =
      three & (m.aboveTwo | (m.two & ((m.aboveFive >> 1) | ((m.five >> 1) & (m.aboveFive >> 2)))));
  const std::uint64_t other = four | (starts & m.zero) | past255;
  // The commas that end the pieces before the first of any other form.
  const std::uint64_t ends = m.commas & before & BelowLowest(other);
  return ends == 0 ? 0 : kPlainPiecesWindow - static_cast<std::size_t>(std::countl_zero(ends));
}

}  // namespace

std::size_t PlainPiecesAtWords(const std::uint8_t* p) { return PlainPieces(WordMasks(p)); }

std::size_t PlainPiecesAt(const std::uint8_t* p) {
#if PLIMSETT_VECTOR_LANES
  return PlainPieces(VectorMasks(p));
#else
  return PlainPiecesAtWords(p);
#endif
}

}  // namespace plimsett::detail
