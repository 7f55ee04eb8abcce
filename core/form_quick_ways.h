// The quick ways through a text of a form other than decimal as its writer
// writes it: many whole pieces checked and read at once, where the state
// machine of form_reader.h would take a character at a time. Each takes
// only pieces it reads as one byte of 1 to 255, and leaves every other one,
// and what follows it, to the state machine, which names it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/forms.h"

namespace plimsett::detail {

// A quick way from where a piece begins (and a character, with nothing
// open): takes whole pieces of the writer's spelling, each with what ends
// it, writes their bytes to `out`, and returns how many bytes of input it
// took: 0 where the first is of another spelling or fewer bytes than it
// needs are left before `end`. It may store bytes at `out` that it does
// not keep, as many as a third of the bytes left before `end`.
//   signed: "-42," (from 1 to 3 digits), ending at a comma;
//   hex:    "d6 ";
//   0x:     " 0xd6,", the pieces after the first;
//   escape: "\xd6" followed by a backslash.
using QuickWay = std::size_t (*)(const std::uint8_t* p, const std::uint8_t* end, char*& out);

// The fastest quick way of this machine for `form`, the portable one, and
// the AVX-512 one (nullptr where the build or the processor has none).
QuickWay FastestQuickWay(Form form);
QuickWay PortableQuickWay(Form form);
QuickWay Avx512QuickWay(Form form);

inline constexpr unsigned kNoDigit = 16;

// The value of a hex digit of either case, or kNoDigit.
inline constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  for (unsigned b = 0; b < 256; ++b) {
    values[b] = b >= '0' && b <= '9'   ? static_cast<std::uint8_t>(b - '0')
                : b >= 'a' && b <= 'f' ? static_cast<std::uint8_t>(b - 'a' + 10)
                : b >= 'A' && b <= 'F' ? static_cast<std::uint8_t>(b - 'A' + 10)
                                       : static_cast<std::uint8_t>(kNoDigit);
  }
  return values;
}();

constexpr unsigned HexDigitOf(std::uint8_t b) { return kHexDigitValues[b]; }

// The value of a decimal digit, or kNoDigit.
constexpr unsigned DecimalDigitOf(std::uint8_t b) {
  const unsigned digit = b - unsigned{'0'};
  return digit < 10 ? digit : kNoDigit;
}

}  // namespace plimsett::detail
