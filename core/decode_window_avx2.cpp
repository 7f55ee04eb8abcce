// Window classification for processors with AVX2: a window is two 32-byte
// registers. Built into every x86 build but only called where the processor
// says it has AVX2, so the builds still ask for no more than their baseline.
#include "core/decode_window.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#include "core/processor.h"
#include "core/window_masks.h"

namespace plimsett::detail {

namespace {

#define PLIMSETT_AVX2 __attribute__((target("avx2")))

PLIMSETT_AVX2 std::uint64_t Bits(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// All ones in the lanes of `x` from `lo` up to lo + span (unsigned bytes).
PLIMSETT_AVX2 __m256i InRange(__m256i x, char lo, char span) {
  const __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(lo));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(span)), offset);
}

PLIMSETT_AVX2 __m256i Equal(__m256i x, char b) { return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(b)); }

PLIMSETT_AVX2 __m256i Blank(__m256i x) {
  return _mm256_or_si256(Equal(x, ' '), InRange(x, '\t', '\r' - '\t'));
}

PLIMSETT_AVX2 __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

struct Avx2Passes {
  PLIMSETT_AVX2 static void CommasAndDigits(const std::uint8_t* p, ByteMasks& m) {
    const __m256i x0 = Load(p);
    const __m256i x1 = Load(p + 32);
    m.commas = Bits(Equal(x0, ','), Equal(x1, ','));
    m.digits = Bits(InRange(x0, '0', 9), InRange(x1, '0', 9));
    m.high = Bits(x0, x1);
  }

  PLIMSETT_AVX2 static void BlanksAndSigns(const std::uint8_t* p, ByteMasks& m) {
    const __m256i x0 = Load(p);
    const __m256i x1 = Load(p + 32);
    m.blanks = Bits(Blank(x0), Blank(x1));
    m.plus = Bits(Equal(x0, '+'), Equal(x1, '+'));
    m.minus = Bits(Equal(x0, '-'), Equal(x1, '-'));
  }

  PLIMSETT_AVX2 static void Pairs(const std::uint8_t* p, ByteMasks& m) {
    __m256i digits[2];
    __m256i plus[2];
    __m256i minus[2];
    __m256i spaces[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i x = Load(p + 32 * half);
      const __m256i next = Load(p + 32 * half + 1);
      const __m256i wide = Equal(x, '\xA3');  // ０..９, ＋, －
      digits[half] = _mm256_and_si256(wide, InRange(next, '\xB0', 9));
      plus[half] = _mm256_and_si256(wide, Equal(next, '\xAB'));
      minus[half] = _mm256_and_si256(wide, Equal(next, '\xAD'));
      spaces[half] = _mm256_and_si256(Equal(x, '\xA1'), Equal(next, '\xA1'));
    }
    m.pairDigits = Bits(digits[0], digits[1]);
    m.pairPlus = Bits(plus[0], plus[1]);
    m.pairMinus = Bits(minus[0], minus[1]);
    m.pairSpaces = Bits(spaces[0], spaces[1]);
  }
};

PLIMSETT_AVX2 WindowMasks ClassifyWindowAvx2(const std::uint8_t* p) {
  return ClassifyWith<Avx2Passes>(p);
}

#undef PLIMSETT_AVX2

}  // namespace

WindowClassifier Avx2WindowClassifier() {
  return ProcessorHasAvx2() ? ClassifyWindowAvx2 : nullptr;
}

}  // namespace plimsett::detail

#else

namespace plimsett::detail {

WindowClassifier Avx2WindowClassifier() { return nullptr; }

}  // namespace plimsett::detail

#endif
