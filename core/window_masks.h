// The shared part of window classification: which passes over a window are
// made, and how two-byte characters are resolved on the masks they leave.
// Each instruction set supplies the passes themselves.
#pragma once

#include <cstdint>

#include "core/decode_window.h"

namespace plimsett::detail {

// What the bytes say one by one, in up to three passes over the window: the
// first is enough for what the encoder writes (digits and commas only), the
// second adds blanks and signs, and the third, only for windows with bytes
// from 0x80 up, the pairs of bytes that would fold into a digit, a sign or a
// blank if they formed a character.
struct ByteMasks {
  std::uint64_t commas = 0;
  std::uint64_t digits = 0;
  std::uint64_t high = 0;
  std::uint64_t blanks = 0;
  std::uint64_t plus = 0;
  std::uint64_t minus = 0;
  std::uint64_t pairDigits = 0;
  std::uint64_t pairPlus = 0;
  std::uint64_t pairMinus = 0;
  std::uint64_t pairSpaces = 0;
};

// The bytes from 0x80 up that begin characters. In a run of such bytes the
// first begins a character (the byte before the run is a whole character or
// the second byte of one, and the window itself begins a character), the
// next is its second byte, and so on; so the first bytes are those at an even
// distance from their run's start. Adding a run's lowest bit to the run
// carries through it and clears it, which picks out the runs that start at
// odd positions.
constexpr std::uint64_t FirstBytes(std::uint64_t high) {
  constexpr std::uint64_t kEvenPositions = 0x5555555555555555u;
  const std::uint64_t runStarts = high & ~(high << 1);
  const std::uint64_t oddRuns = high & ~(high + (runStarts & ~kEvenPositions));
  return high & (kEvenPositions ^ oddRuns);
}

// Passes: a type with static CommasAndDigits, BlanksAndSigns and Pairs, each
// filling its masks of ByteMasks from the window at `p`. Always inlined, so
// that the passes are inlined too where they need an instruction set of
// their own.
template <typename Passes>
[[gnu::always_inline]] inline WindowMasks ClassifyWith(const std::uint8_t* p) {
  ByteMasks m;
  Passes::CommasAndDigits(p, m);
  if ((m.commas | m.digits) == ~std::uint64_t{0}) {
    return {.separators = m.commas, .digits = m.digits, .plain = true};
  }
  Passes::BlanksAndSigns(p, m);
  if (m.high == 0) {
    return {.separators = m.commas,
            .blanks = m.blanks,
            .signs = m.plus | m.minus,
            .minus = m.minus,
            .digits = m.digits};
  }
  Passes::Pairs(p, m);
  const std::uint64_t firsts = FirstBytes(m.high);
  // A second byte is never a character of its own, whatever its value.
  const std::uint64_t single = ~(firsts << 1);
  const std::uint64_t wideDigits = m.pairDigits & firsts;
  const std::uint64_t widePlus = m.pairPlus & firsts;
  const std::uint64_t wideMinus = m.pairMinus & firsts;
  const std::uint64_t wideSpaces = m.pairSpaces & firsts;
  return {
      .separators = m.commas & single,
      .blanks = (m.blanks & single) | wideSpaces | wideSpaces << 1,
      .signs = ((m.plus | m.minus) & single) | widePlus | wideMinus,
      .minus = (m.minus & single) | wideMinus,
      .wideSigns = widePlus | wideMinus,
      .digits = (m.digits & single) | wideDigits | wideDigits << 1,
      .wideDigits = wideDigits,
  };
}

}  // namespace plimsett::detail
