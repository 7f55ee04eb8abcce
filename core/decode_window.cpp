// Window classification without an instruction set beyond the build's own:
// sixteen bytes at a time with SSE2, or with WebAssembly SIMD (the web
// page's module), or eight at a time in a 64-bit word where the build has
// neither (the 32-bit release).
#include "core/decode_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "core/byte_lanes.h"
#include "core/window_masks.h"

namespace plimsett::detail {

namespace {

std::uint64_t Bits(std::uint64_t highBits, unsigned word) {
  return std::uint64_t{LaneBits(highBits)} << (8 * word);
}

struct WordPasses {
  static void CommasAndDigits(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned word = 0; word < kWindow / 8; ++word) {
      const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
      m.commas |= Bits(LanesEqual(x, ','), word);
      m.digits |= Bits(LanesInRange(x, '0', '9'), word);
      m.high |= Bits(x & kLaneHigh, word);
    }
  }

  static void BlanksAndSigns(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned word = 0; word < kWindow / 8; ++word) {
      const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
      m.blanks |= Bits(LanesEqual(x, ' ') | LanesInRange(x, '\t', '\r'), word);
      m.plus |= Bits(LanesEqual(x, '+'), word);
      m.minus |= Bits(LanesEqual(x, '-'), word);
    }
  }

  static void Pairs(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned word = 0; word < kWindow / 8; ++word) {
      const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
      const auto next = LoadLanes<std::uint64_t>(p + 8 * word + 1);
      const std::uint64_t wide = LanesEqual(x, 0xA3);
      // B0..B9 with bit 7 flipped is 30..39, which LanesInRange can test.
      m.pairDigits |= Bits(wide & LanesInRange(next ^ kLaneHigh, 0x30, 0x39), word);
      m.pairPlus |= Bits(wide & LanesEqual(next, 0xAB), word);
      m.pairMinus |= Bits(wide & LanesEqual(next, 0xAD), word);
      m.pairSpaces |= Bits(LanesEqual(x, 0xA1) & LanesEqual(next, 0xA1), word);
    }
  }
};

#if defined(__SSE2__) || defined(__wasm_simd128__)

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

using Vector = Lanes::Vector;

std::uint64_t Bits(Vector lanes, unsigned block) {
  return std::uint64_t{Lanes::HighBits(lanes)} << (16 * block);
}

// All ones in the lanes of `x` from `lo` up to lo + span (unsigned bytes).
Vector InRange(Vector x, std::uint8_t lo, std::uint8_t span) {
  const Vector offset = Lanes::Sub(x, Lanes::Splat(lo));
  return Lanes::Equal(Lanes::Min(offset, Lanes::Splat(span)), offset);
}

Vector Equal(Vector x, std::uint8_t b) { return Lanes::Equal(x, Lanes::Splat(b)); }

// Sixteen bytes at a time.
struct VectorPasses {
  static void CommasAndDigits(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const Vector x = Lanes::Load(p + 16 * block);
      m.commas |= Bits(Equal(x, ','), block);
      m.digits |= Bits(InRange(x, '0', 9), block);
      m.high |= Bits(x, block);
    }
  }

  static void BlanksAndSigns(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const Vector x = Lanes::Load(p + 16 * block);
      m.blanks |= Bits(Lanes::Or(Equal(x, ' '), InRange(x, '\t', '\r' - '\t')), block);
      m.plus |= Bits(Equal(x, '+'), block);
      m.minus |= Bits(Equal(x, '-'), block);
    }
  }

  static void Pairs(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const Vector x = Lanes::Load(p + 16 * block);
      const Vector next = Lanes::Load(p + 16 * block + 1);
      const Vector wide = Equal(x, 0xA3);  // ０..９, ＋, －
      m.pairDigits |= Bits(Lanes::And(wide, InRange(next, 0xB0, 9)), block);
      m.pairPlus |= Bits(Lanes::And(wide, Equal(next, 0xAB)), block);
      m.pairMinus |= Bits(Lanes::And(wide, Equal(next, 0xAD)), block);
      m.pairSpaces |= Bits(Lanes::And(Equal(x, 0xA1), Equal(next, 0xA1)), block);
    }
  }
};

#endif

}  // namespace

WindowMasks ClassifyWindowWords(const std::uint8_t* p) { return ClassifyWith<WordPasses>(p); }

WindowMasks ClassifyWindowPortable(const std::uint8_t* p) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
  return ClassifyWith<VectorPasses>(p);
#else
  return ClassifyWindowWords(p);
#endif
}

WindowClassifier FastestWindowClassifier() {
  // Chosen once: the processor does not change under a running program.
  static const WindowClassifier classifier = [] {
    const WindowClassifier avx2 = Avx2WindowClassifier();
    return avx2 != nullptr ? avx2 : ClassifyWindowPortable;
  }();
  return classifier;
}

}  // namespace plimsett::detail
