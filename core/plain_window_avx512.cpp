// A window of the written form read whole with AVX-512: the ends and the
// beginnings of its pieces are packed into two vectors of positions, the
// digits before each end gathered from the window by a byte permute, and
// every value put together and written at once. Built into every x86 build
// but only called where the processor has AVX-512 with VBMI and VBMI2.
#include "core/decode_window.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <array>
#include <bit>

#include "core/processor.h"
#include "core/x86_intrinsics.h"

namespace plimsett::detail {

namespace {

#define PLIMSETT_AVX512_VBMI2 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")))

constexpr std::array<std::uint8_t, 64> kPositions = [] {
  std::array<std::uint8_t, 64> positions{};
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::uint8_t>(i);
  return positions;
}();

PLIMSETT_AVX512_VBMI2 __m512i Bytes(char b) { return _mm512_set1_epi8(b); }

// The digit `back` places before each piece's end, where the piece has that
// many digits, else 0.
PLIMSETT_AVX512_VBMI2 __m512i DigitBefore(__m512i window, __m512i ends, __m512i lengths,
                                          char back) {
  const __mmask64 there = _mm512_cmpge_epu8_mask(lengths, Bytes(back));
  return _mm512_maskz_sub_epi8(
      there, _mm512_permutexvar_epi8(_mm512_sub_epi8(ends, Bytes(back)), window), Bytes('0'));
}

PLIMSETT_AVX512_VBMI2 char* WritePlainAvx512(char* out, const std::uint8_t* p,
                                             std::uint64_t separators) {
  const auto count = static_cast<unsigned>(std::popcount(separators));
  const __mmask64 pieces = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
  const __m512i window = _mm512_loadu_si512(p);
  const __m512i positions = _mm512_loadu_si512(kPositions.data());
  const __m512i ends = _mm512_maskz_compress_epi8(separators, positions);
  const __m512i begins = _mm512_maskz_compress_epi8(separators << 1 | 1, positions);
  const __m512i lengths = _mm512_sub_epi8(ends, begins);
  if ((_mm512_mask_cmpeq_epi8_mask(pieces, lengths, _mm512_setzero_si512()) |
       _mm512_mask_cmpgt_epu8_mask(pieces, lengths, Bytes(3))) != 0) {
    return nullptr;
  }
  const __m512i ones = DigitBefore(window, ends, lengths, 1);
  const __m512i tens = DigitBefore(window, ends, lengths, 2);
  const __m512i hundreds = DigitBefore(window, ends, lengths, 3);
  // Tens times 8 plus tens times 2: no digit's bits cross into the next byte.
  const __m512i belowHundred = _mm512_add_epi8(
      _mm512_add_epi8(_mm512_slli_epi16(tens, 3), _mm512_slli_epi16(tens, 1)), ones);
  const __mmask64 oneHundred = _mm512_cmpeq_epi8_mask(hundreds, Bytes(1));
  const __mmask64 twoHundred = _mm512_cmpeq_epi8_mask(hundreds, Bytes(2));
  __m512i values = _mm512_mask_add_epi8(belowHundred, oneHundred, belowHundred, Bytes(100));
  values = _mm512_mask_add_epi8(values, twoHundred, values, Bytes(static_cast<char>(200)));
  const __mmask64 tooLarge = _mm512_cmpgt_epu8_mask(hundreds, Bytes(2)) |
                             (twoHundred & _mm512_cmpgt_epu8_mask(belowHundred, Bytes(55)));
  if (((tooLarge | _mm512_cmpeq_epi8_mask(values, _mm512_setzero_si512())) & pieces) != 0) {
    return nullptr;
  }
  _mm512_mask_storeu_epi8(out, pieces, values);
  return out + count;
}

}  // namespace

PlainWindowWriter Avx512PlainWindowWriter() {
  return ProcessorHasAvx512Vbmi2() ? WritePlainAvx512 : nullptr;
}

}  // namespace plimsett::detail

#else

namespace plimsett::detail {

PlainWindowWriter Avx512PlainWindowWriter() { return nullptr; }

}  // namespace plimsett::detail

#endif
