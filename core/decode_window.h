// What the decoder needs to know of 64 bytes of a byte-set text, as bit
// masks (bit i for the i-th byte), with two-byte characters taken whole: a
// comma that is the second byte of a character ends no piece, and the
// full-width digits, signs and the ideographic space count as what they
// fold to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_lanes.h"

namespace plimsett::detail {

inline constexpr std::size_t kWindow = 64;

// Bytes that must be readable from a window's start: the window, the second
// byte of a character that begins at its last byte, and an 8-byte load of
// digits that begins there.
inline constexpr std::size_t kWindowReach = kWindow + 8;

struct WindowMasks {
  std::uint64_t separators = 0;  // the commas that end pieces
  std::uint64_t blanks = 0;      // blanks; both bytes of an ideographic space
  std::uint64_t signs = 0;       // the first byte of + - ＋ －
  std::uint64_t minus = 0;       // the first byte of - －
  std::uint64_t wideSigns = 0;   // the first byte of ＋ －
  std::uint64_t digits = 0;      // 0 to 9; both bytes of ０ to ９
  std::uint64_t wideDigits = 0;  // the first byte of ０ to ９
  bool plain = false;            // ASCII digits and separators only
};

// A classifier takes a window at `p`, where a character begins, with
// kWindowReach bytes readable there.
using WindowClassifier = WindowMasks (*)(const std::uint8_t* p);

// The fastest classifier of this machine.
WindowClassifier FastestWindowClassifier();

// With SSE2 or WebAssembly SIMD where the build has it, else as
// ClassifyWindowWords.
WindowMasks ClassifyWindowPortable(const std::uint8_t* p);

// Eight bytes at a time in a 64-bit word: what builds without SSE2 use, and
// in every build, so that it is tested everywhere.
WindowMasks ClassifyWindowWords(const std::uint8_t* p);

// The AVX2 classifier, or nullptr where the build or the processor has none.
WindowClassifier Avx2WindowClassifier();

// Writes the values of the pieces that end in a window of ASCII digits and
// separators only, as the encoder writes them (one to three digits, a value
// from 1 to 255, one byte each), and returns the end of what it wrote; or
// nullptr, having written nothing, where a piece there is another one (no
// digits, more digits, a value of 0 or past 255), which the caller then
// reads itself. `separators` is the window's; its first byte begins a piece.
using PlainWindowWriter = char* (*)(char* out, const std::uint8_t* p, std::uint64_t separators);

// The AVX-512 writer (with VBMI and VBMI2), or nullptr where the build or
// the processor has none.
PlainWindowWriter Avx512PlainWindowWriter();

// The digit nibbles (ones | tens << 4 | hundreds << 8) of the `length` (0
// to 3) ASCII digits at `p`, with 4 bytes readable there. The digits are
// moved to the top of a three-byte field, so that missing leading digits
// read as zeros and what follows falls out; a multiplication then gathers
// the three low nibbles, whose partial products cannot overlap.
inline std::uint32_t ShortNumberNibbles(const std::uint8_t* p, unsigned length) {
  const std::uint32_t digits = (LoadLanes<std::uint32_t>(p) << (24 - 8 * length)) & 0x000F0F0Fu;
  return (digits * 0x01001001u) >> 16 & 0xFFFu;
}

}  // namespace plimsett::detail
