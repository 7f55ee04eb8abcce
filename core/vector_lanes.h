// Sixteen byte lanes at a time where the build has them: SSE2, or
// WebAssembly SIMD (the web page's module). The same few operations over
// either, so that a pass over bytes is written once. PLIMSETT_VECTOR_LANES
// says whether there are any; without them (the 32-bit release) the passes
// use the word-at-a-time helpers of byte_lanes.h.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define PLIMSETT_VECTOR_LANES 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define PLIMSETT_VECTOR_LANES 1
#else
#define PLIMSETT_VECTOR_LANES 0
#endif

#if PLIMSETT_VECTOR_LANES

namespace plimsett::detail {

#if defined(__SSE2__)

struct Lanes {
  using Vector = __m128i;
  static Vector Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vector Splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Vector Equal(Vector x, Vector y) { return _mm_cmpeq_epi8(x, y); }
  static Vector Sub(Vector x, Vector y) { return _mm_sub_epi8(x, y); }
  static Vector Min(Vector x, Vector y) { return _mm_min_epu8(x, y); }
  static Vector Or(Vector x, Vector y) { return _mm_or_si128(x, y); }
  static Vector And(Vector x, Vector y) { return _mm_and_si128(x, y); }
  static std::uint16_t HighBits(Vector x) {
    return static_cast<std::uint16_t>(_mm_movemask_epi8(x));
  }
};

#else

// WebAssembly's 128-bit vectors: the same operations, lane for lane.
struct Lanes {
  using Vector = v128_t;
  static Vector Load(const std::uint8_t* p) { return wasm_v128_load(p); }
  static Vector Splat(std::uint8_t b) { return wasm_u8x16_splat(b); }
  static Vector Equal(Vector x, Vector y) { return wasm_i8x16_eq(x, y); }
  static Vector Sub(Vector x, Vector y) { return wasm_i8x16_sub(x, y); }
  static Vector Min(Vector x, Vector y) { return wasm_u8x16_min(x, y); }
  static Vector Or(Vector x, Vector y) { return wasm_v128_or(x, y); }
  static Vector And(Vector x, Vector y) { return wasm_v128_and(x, y); }
  static std::uint16_t HighBits(Vector x) {
    return static_cast<std::uint16_t>(wasm_i8x16_bitmask(x));
  }
};

#endif

// The high bits of the lanes of the `block`-th sixteen bytes of a window,
// as bits 16 * block up.
inline std::uint64_t VectorBits(Lanes::Vector lanes, unsigned block) {
  return std::uint64_t{Lanes::HighBits(lanes)} << (16 * block);
}

// All ones in the lanes of `x` from `lo` up to lo + span (unsigned bytes).
inline Lanes::Vector InRange(Lanes::Vector x, std::uint8_t lo, std::uint8_t span) {
  const Lanes::Vector offset = Lanes::Sub(x, Lanes::Splat(lo));
  return Lanes::Equal(Lanes::Min(offset, Lanes::Splat(span)), offset);
}

inline Lanes::Vector Equal(Lanes::Vector x, std::uint8_t b) {
  return Lanes::Equal(x, Lanes::Splat(b));
}

}  // namespace plimsett::detail

#endif
