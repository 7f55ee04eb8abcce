// Window classification without an instruction set beyond the build's own:
// sixteen bytes at a time with SSE2, or with WebAssembly SIMD (the web
// page's module), or eight at a time in a 64-bit word where the build has
// neither (the 32-bit release).
#include "core/decode_window.h"

#include "core/byte_lanes.h"
#include "core/vector_lanes.h"
#include "core/window_masks.h"

namespace plimsett::detail {

namespace {

// Moves the eight lane bits of word `word` up to bit 8 * word, so that bit i of a window mask
// stands for byte i: word 2 covers bytes 16 to 23.
std::uint64_t Bits(std::uint64_t highBits, unsigned word) {
  return std::uint64_t{LaneBits(highBits)} << (8 * word);
}

// The passes that ClassifyWith<WordPasses> runs, eight bytes at a time over kWindow / 8 = 8 words;
// they OR into the ByteMasks fields and must mark the same bytes as VectorPasses and the AVX2
// passes, as any of them may be the one chosen.
struct WordPasses {
  static void CommasAndDigits(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned word = 0; word < kWindow / 8; ++word) {
      const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
      m.commas |= Bits(LanesEqual(x, ','), word);
      m.digits |= Bits(LanesInRange(x, '0', '9'), word);
      // Keeps bit 7 of each byte, so the bytes from 0x80 up, the ones that are not ASCII, are
      // marked.
      m.high |= Bits(x & kLaneHigh, word);
    }
  }

  static void BlanksAndSigns(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned word = 0; word < kWindow / 8; ++word) {
      const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
      // Space and the five bytes from '\t' to '\r' count as blanks.
      m.blanks |= Bits(LanesEqual(x, ' ') | LanesInRange(x, '\t', '\r'), word);
      m.plus |= Bits(LanesEqual(x, '+'), word);
      m.minus |= Bits(LanesEqual(x, '-'), word);
    }
  }

  static void Pairs(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned word = 0; word < kWindow / 8; ++word) {
      const auto x = LoadLanes<std::uint64_t>(p + 8 * word);
      // The byte after each one, so the last word reads byte 64, one past the window, which
      // kWindowReach allows.
      const auto next = LoadLanes<std::uint64_t>(p + 8 * word + 1);
      const std::uint64_t wide = LanesEqual(x, 0xA3);
      // B0..B9 with bit 7 flipped is 30..39, which LanesInRange can test.
      m.pairDigits |= Bits(wide & LanesInRange(next ^ kLaneHigh, 0x30, 0x39), word);
      m.pairPlus |= Bits(wide & LanesEqual(next, 0xAB), word);
      m.pairMinus |= Bits(wide & LanesEqual(next, 0xAD), word);
      // Marks a 0xA1 byte only where another 0xA1 follows it, at the first byte of the pair.
      m.pairSpaces |= Bits(LanesEqual(x, 0xA1) & LanesEqual(next, 0xA1), word);
    }
  }
};

#if PLIMSETT_VECTOR_LANES

using Vector = Lanes::Vector;

// Sixteen bytes at a time.
struct VectorPasses {
  static void CommasAndDigits(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const Vector x = Lanes::Load(p + 16 * block);
      m.commas |= VectorBits(Equal(x, ','), block);
      // The range is written as a start and a span, as in the blanks test below: '0' and 9 take in
      // '0' to '9', where the word pass names the last byte.
      m.digits |= VectorBits(InRange(x, '0', 9), block);
      m.high |= VectorBits(x, block);
    }
  }

  static void BlanksAndSigns(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const Vector x = Lanes::Load(p + 16 * block);
      m.blanks |= VectorBits(Lanes::Or(Equal(x, ' '), InRange(x, '\t', '\r' - '\t')), block);
      m.plus |= VectorBits(Equal(x, '+'), block);
      m.minus |= VectorBits(Equal(x, '-'), block);
    }
  }

  static void Pairs(const std::uint8_t* p, ByteMasks& m) {
    for (unsigned block = 0; block < kWindow / 16; ++block) {
      const Vector x = Lanes::Load(p + 16 * block);
      const Vector next = Lanes::Load(p + 16 * block + 1);
      const Vector wide = Equal(x, 0xA3);  // ０..９, ＋, －
      m.pairDigits |= VectorBits(Lanes::And(wide, InRange(next, 0xB0, 9)), block);
      m.pairPlus |= VectorBits(Lanes::And(wide, Equal(next, 0xAB)), block);
      m.pairMinus |= VectorBits(Lanes::And(wide, Equal(next, 0xAD)), block);
      m.pairSpaces |= VectorBits(Lanes::And(Equal(x, 0xA1), Equal(next, 0xA1)), block);
    }
  }
};

#endif

}  // namespace

WindowMasks ClassifyWindowWords(const std::uint8_t* p) { return ClassifyWith<WordPasses>(p); }

WindowMasks ClassifyWindowPortable(const std::uint8_t* p) {
#if PLIMSETT_VECTOR_LANES
  return ClassifyWith<VectorPasses>(p);
#else
  return ClassifyWindowWords(p);
#endif
}

WindowClassifier FastestWindowClassifier() {
  // Chosen once: the processor does not change under a running program.
  static const WindowClassifier classifier = [] {
    const WindowClassifier avx2 = Avx2WindowClassifier();
    // Where the build or the processor has no AVX2, the SSE2, WebAssembly SIMD or word classifier
    // of ClassifyWindowPortable is used.
    return avx2 != nullptr ? avx2 : ClassifyWindowPortable;
  }();
  return classifier;
}

}  // namespace plimsett::detail
