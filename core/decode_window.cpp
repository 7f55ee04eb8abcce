// Window classification without an instruction set beyond the build's own:
// sixteen bytes at a time with SSE2, or eight at a time in a 64-bit word
// where the build has no SSE2 (the 32-bit release).
#include "core/decode_window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)

std::uint64_t Bits(__m128i lanes, unsigned block) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * block);
}

// All ones in the lanes of `x` from `lo` up to lo + span (unsigned bytes).
__m128i InRange(__m128i x, char lo, char span) {
  const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
}

__m128i Equal(__m128i x, char b) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(b)); }

__m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

struct Sse2Passes {
  static void CommasAndDigits(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const __m128i x = Load(p + 16 * block);
      m.commas |= Bits(Equal(x, ','), block);
      m.digits |= Bits(InRange(x, '0', 9), block);
      m.high |= Bits(x, block);
    }
  }

  static void BlanksAndSigns(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const __m128i x = Load(p + 16 * block);
      m.blanks |= Bits(_mm_or_si128(Equal(x, ' '), InRange(x, '\t', '\r' - '\t')), block);
      m.plus |= Bits(Equal(x, '+'), block);
      m.minus |= Bits(Equal(x, '-'), block);
    }
  }

  static void Pairs(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const __m128i x = Load(p + 16 * block);
      const __m128i next = Load(p + 16 * block + 1);
      const __m128i wide = Equal(x, '\xA3');  // ０..９, ＋, －
      m.pairDigits |= Bits(_mm_and_si128(wide, InRange(next, '\xB0', 9)), block);
      m.pairPlus |= Bits(_mm_and_si128(wide, Equal(next, '\xAB')), block);
      m.pairMinus |= Bits(_mm_and_si128(wide, Equal(next, '\xAD')), block);
      m.pairSpaces |= Bits(_mm_and_si128(Equal(x, '\xA1'), Equal(next, '\xA1')), block);
    }
  }
};

#endif

}  // namespace

WindowMasks ClassifyWindowWords(const std::uint8_t* p) { return ClassifyWith<WordPasses>(p); }

WindowMasks ClassifyWindowPortable(const std::uint8_t* p) {
#if defined(__SSE2__)
  return ClassifyWith<Sse2Passes>(p);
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
