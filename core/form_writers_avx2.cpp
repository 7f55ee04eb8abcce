// The AVX2 writers of the forms of a fixed width (hex, 0x, escape): the hex
// digits of thirty-two bytes looked up at once, and each sixteen bytes of
// output put together by byte shuffles from the digits and the form's
// other characters. Built into every x86 build but only called where the
// processor says it has AVX2.
#include "core/form_writers.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#include <array>

#include "core/form_spellings.h"
#include "core/processor.h"

namespace plimsett::detail {

namespace {

using Lanes = std::array<std::uint8_t, 16>;

// Sixteen bytes written in a form of width `kWidth` make kWidth parts of
// sixteen bytes. Byte j of part k is character (16k + j) % kWidth of byte
// (16k + j) / kWidth: one of its two hex digits, picked by a shuffle of the
// high digits or of the low ones, or a fixed character of the form.
template <unsigned kWidth>
struct Shapes {
  alignas(16) std::array<Lanes, kWidth> highs;
  alignas(16) std::array<Lanes, kWidth> lows;
  alignas(16) std::array<Lanes, kWidth> fixed;
};

template <unsigned kWidth>
constexpr Shapes<kWidth> MakeShapes(Form form) {
  const FormSpelling spelling = SpellingOf(form, 0);
  Shapes<kWidth> shapes{};
  for (unsigned k = 0; k < kWidth; ++k) {
    for (unsigned j = 0; j < 16; ++j) {
      const unsigned at = 16 * k + j;
      const auto byte = static_cast<std::uint8_t>(at / kWidth);
      const unsigned character = at % kWidth;
      // A shuffle index with its top bit set gives a zero byte.
      shapes.highs[k][j] = character == kWidth - 2 ? byte : 0x80;
      shapes.lows[k][j] = character == kWidth - 1 ? byte : 0x80;
      shapes.fixed[k][j] =
          character < kWidth - 2 ? static_cast<std::uint8_t>(spelling.text[character]) : 0;
    }
  }
  return shapes;
}

constexpr Shapes<3> kHexShapes = MakeShapes<3>(Form::kHex);
constexpr Shapes<6> k0xShapes = MakeShapes<6>(Form::k0x);
constexpr Shapes<4> kEscapeShapes = MakeShapes<4>(Form::kEscape);

alignas(16) constexpr Lanes kDigits = [] {
  Lanes digits{};
  for (unsigned i = 0; i < 16; ++i) digits[i] = static_cast<std::uint8_t>(kLowerHexDigits[i]);
  return digits;
}();

#define PLIMSETT_AVX2 __attribute__((target("avx2")))

PLIMSETT_AVX2 __m256i LoadTwice(const Lanes& lanes) {
  return _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.data())));
}

// Each lane of a register holds the parts of sixteen input bytes: the low
// one of the first sixteen, the high one of the next.
template <unsigned kWidth>
PLIMSETT_AVX2 char* WriteFixedAvx2(const Shapes<kWidth>& shapes, FormWriter portable,
                                   const std::uint8_t* in, const std::uint8_t* end, char* out) {
  const __m256i nibbles = _mm256_set1_epi8(0x0F);
  const __m256i digits = LoadTwice(kDigits);
  __m256i highs[kWidth];
  __m256i lows[kWidth];
  __m256i fixed[kWidth];
  for (unsigned k = 0; k < kWidth; ++k) {
    highs[k] = LoadTwice(shapes.highs[k]);
    lows[k] = LoadTwice(shapes.lows[k]);
    fixed[k] = LoadTwice(shapes.fixed[k]);
  }
  while (end - in >= 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    in += 32;
    const __m256i high =
        _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibbles));
    const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(bytes, nibbles));
    for (unsigned k = 0; k < kWidth; ++k) {
      const __m256i part = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(high, highs[k]), _mm256_shuffle_epi8(low, lows[k])),
          fixed[k]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm256_castsi256_si128(part));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (kWidth + k)),
                       _mm256_extracti128_si256(part, 1));
    }
    out += 32 * kWidth;
  }
  return portable(in, end, out);
}

PLIMSETT_AVX2 char* WriteHexAvx2(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixedAvx2(kHexShapes, PortableFormWriter(Form::kHex), in, end, out);
}

PLIMSETT_AVX2 char* Write0xAvx2(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixedAvx2(k0xShapes, PortableFormWriter(Form::k0x), in, end, out);
}

PLIMSETT_AVX2 char* WriteEscapeAvx2(const std::uint8_t* in, const std::uint8_t* end, char* out) {
  return WriteFixedAvx2(kEscapeShapes, PortableFormWriter(Form::kEscape), in, end, out);
}

#undef PLIMSETT_AVX2

}  // namespace

FormWriter Avx2FormWriter(Form form) {
  static constexpr std::array<FormWriter, kFormCount> kWriters = {nullptr, nullptr, WriteHexAvx2,
                                                                  Write0xAvx2, WriteEscapeAvx2};
  return ProcessorHasAvx2() ? kWriters[static_cast<std::size_t>(form)] : nullptr;
}

}  // namespace plimsett::detail

#else

namespace plimsett::detail {

FormWriter Avx2FormWriter(Form) { return nullptr; }

}  // namespace plimsett::detail

#endif
