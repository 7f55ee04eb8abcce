// The portable quick ways: a block of pieces of a fixed width checked and
// read without a branch per piece, two table loads a byte; signed numbers a
// window of 64 bytes at a time, as the byte-set text's decoder reads them;
// near the end of the input, or of such a run, a piece at a time.
#include "core/form_quick_ways.h"

#include <bit>
#include <cstring>

#include "core/decode_window.h"

namespace plimsett::detail {

namespace {

// A hex digit as the high and as the low half of a byte, 0x200 where the
// byte is no hex digit: or-ed together they make the byte, and (v - 1) >> 8
// is 0 only for a byte of 1 to 255 of two digits.
constexpr std::array<std::uint16_t, 256> NibbleTable(unsigned shift) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned digit = HexDigitOf(static_cast<std::uint8_t>(b));
    table[b] = static_cast<std::uint16_t>(digit == kNoDigit ? 0x200 : digit << shift);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kHighNibbles = NibbleTable(4);
constexpr std::array<std::uint16_t, 256> kLowNibbles = NibbleTable(0);

// A fixed-width piece: its two hex digits at kHigh and kHigh + 1, and its
// other characters as the writer writes them (checked by `Others`).
template <std::size_t kWidth, std::size_t kHigh, typename Others>
std::size_t QuickFixed(const std::uint8_t* p, const std::uint8_t* end, char*& out,
                       std::size_t after, Others others) {
  constexpr std::size_t kPieces = 8;
  constexpr std::size_t kBlock = kWidth * kPieces;
  const std::uint8_t* const from = p;
  char* o = out;
  while (static_cast<std::size_t>(end - p) >= kBlock + after) {
    std::uint32_t odd = 0;
    for (std::size_t i = 0; i < kPieces; ++i) {
      const std::uint8_t* const piece = p + kWidth * i;
      const std::uint32_t byte = kHighNibbles[piece[kHigh]] | kLowNibbles[piece[kHigh + 1]];
      odd |= (byte - 1) >> 8 | others(piece);
      o[i] = static_cast<char>(byte);
    }
    if (odd != 0 || (after != 0 && p[kBlock] != '\\')) break;
    p += kBlock;
    o += kPieces;
  }
  // Then a piece at a time, up to one of another spelling or the end.
  while (static_cast<std::size_t>(end - p) >= kWidth + after) {
    const std::uint32_t byte = kHighNibbles[p[kHigh]] | kLowNibbles[p[kHigh + 1]];
    if (((byte - 1) >> 8 | others(p)) != 0 || (after != 0 && p[kWidth] != '\\')) break;
    *o++ = static_cast<char>(byte);
    p += kWidth;
  }
  out = o;
  return static_cast<std::size_t>(p - from);
}

std::size_t QuickHex(const std::uint8_t* p, const std::uint8_t* end, char*& out) {
  return QuickFixed<3, 0>(
      p, end, out, 0, [](const std::uint8_t* piece) -> std::uint32_t { return piece[2] ^ ' '; });
}

std::size_t Quick0x(const std::uint8_t* p, const std::uint8_t* end, char*& out) {
  return QuickFixed<6, 3>(p, end, out, 0, [](const std::uint8_t* piece) -> std::uint32_t {
    return (piece[0] ^ ' ') | (piece[1] ^ '0') | (piece[2] ^ 'x') | (piece[5] ^ ',');
  });
}

// An escape ends at the backslash of the next, which the block must reach.
std::size_t QuickEscape(const std::uint8_t* p, const std::uint8_t* end, char*& out) {
  return QuickFixed<4, 2>(p, end, out, 1, [](const std::uint8_t* piece) -> std::uint32_t {
    return (piece[0] ^ '\\') | (piece[1] ^ 'x');
  });
}

// The byte of a signed number of up to three digits, by its digit nibbles
// (ShortNumberNibbles) and kNegative after a minus; 0x100 where it is 0 or
// past -128..127.
constexpr std::uint32_t kNegative = 1u << 12;

using SignedBytes = std::array<std::uint16_t, 2 * kNegative>;

// Filled where it lies, once, on first use: a table made at compile time
// would be 16 KiB of the program (of the web page's module too, which
// carries its bytes in its text).
void Fill(SignedBytes& bytes) {
  for (auto& byte : bytes) byte = 0x100;
  for (unsigned v = 1; v <= 128; ++v) {
    const unsigned nibbles = v % 10 | v / 10 % 10 << 4 | v / 100 << 8;
    bytes[nibbles | kNegative] = static_cast<std::uint16_t>(256 - v);
    if (v <= 127) bytes[nibbles] = static_cast<std::uint16_t>(v);
  }
}

const SignedBytes& SignedBytesTable() {
  static SignedBytes bytes;
  static const bool filled = (Fill(bytes), true);
  static_cast<void>(filled);
  return bytes;
}

std::uint64_t BelowLowest(std::uint64_t bits) {
  return bits == 0 ? ~std::uint64_t{0} : (bits & (0 - bits)) - 1;
}

// Signed: a window at a time, the pieces in it that end before anything
// but digits, commas and a minus at a piece's start.
std::size_t QuickSigned(const std::uint8_t* p, const std::uint8_t* end, char*& out) {
  const WindowClassifier classify = FastestWindowClassifier();
  const SignedBytes& signedBytes = SignedBytesTable();
  const std::uint8_t* const from = p;
  char* o = out;
  while (static_cast<std::size_t>(end - p) >= kWindowReach) {
    const WindowMasks w = classify(p);
    const std::uint64_t starts = w.separators << 1 | 1;
    // Full-width digits and signs fold to what is none of this form's.
    const std::uint64_t wide = w.wideDigits | w.wideDigits << 1 | w.wideSigns;
    const std::uint64_t odd = ~(w.separators | w.digits | w.minus) | wide | (w.minus & ~starts);
    std::uint64_t separators = w.separators & BelowLowest(odd);
    unsigned start = 0;
    for (; separators != 0; separators &= separators - 1) {
      const auto separator = static_cast<unsigned>(std::countr_zero(separators));
      const auto negative = static_cast<unsigned>(w.minus >> start & 1);
      const unsigned length = separator - start - negative;
      if (length - 1 >= 3) break;
      const std::uint32_t byte =
          signedBytes[ShortNumberNibbles(p + start + negative, length) | negative * kNegative];
      if (byte > 0xFF) break;
      *o++ = static_cast<char>(byte);
      start = separator + 1;
    }
    p += start;
    if (start == 0 || separators != 0) break;
  }
  // Then a piece at a time, up to one of another spelling or the end.
  for (;;) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    const unsigned negative = left != 0 && *p == '-';
    unsigned length = 0;
    while (length < 4 && negative + length < left && DecimalDigitOf(p[negative + length]) < 10) {
      ++length;
    }
    if (length - 1 >= 3 || negative + length >= left || p[negative + length] != ',') break;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < length; ++i) value = value * 10 + DecimalDigitOf(p[negative + i]);
    if (value == 0 || value > 127 + negative) break;
    *o++ = static_cast<char>(negative != 0 ? 256 - value : value);
    p += negative + length + 1;
  }
  out = o;
  return static_cast<std::size_t>(p - from);
}

}  // namespace

QuickWay PortableQuickWay(Form form) {
  static constexpr std::array<QuickWay, kFormCount> kWays = {nullptr, QuickSigned, QuickHex,
                                                             Quick0x, QuickEscape};
  return kWays[static_cast<std::size_t>(form)];
}

QuickWay FastestQuickWay(Form form) {
  // Chosen once: the processor does not change under a running program.
  static const std::array<QuickWay, kFormCount> kFastest =
      FirstOfEachForm<QuickWay>({Avx512QuickWay, PortableQuickWay});
  return kFastest[static_cast<std::size_t>(form)];
}

}  // namespace plimsett::detail
