// The flat tables with AVX-512 (F, BW, VBMI, VBMI2): UTF-8 whose characters
// are ASCII and three-byte sequences, as most CJK text is, converted a
// block of 64 bytes at a time. The characters' numbers are taken from the
// block by byte compression, their codes read from the table with gathers,
// put in place of the first two bytes of each sequence by byte expansion,
// and the third bytes dropped by compression again. A block with anything
// else (two- or four-byte sequences, a character whose code is not two
// bytes, one with no code) is left to the scalar walk, which refuses where
// it must. Decoding goes the same way back (ToUtf8Avx512). Built into every x86 build but only
// called where the processor has these instructions.
#include "encodings/flat_code_page.h"
#include "encodings/utf8_vectors.h"  // PLIMSETT_X86_VECTORS

#if PLIMSETT_X86_VECTORS

// GCC 12 takes the undefined vectors inside its own intrinsics for
// uninitialised variables.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "core/processor.h"
#include "core/window_masks.h"     // FirstBytes
#include "encodings/ascii_runs.h"  // ByteRanges

namespace plimsett::encodings::detail {

namespace {

#define PLIMSETT_VBMI2 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")))

// The table entries of the characters whose sequences begin at the bytes
// `first`, `second` and `third` (16 each, compressed) hold; `wanted` marks
// the lanes that stand for a character. Adds to `wrong` where an entry is
// no code of two bytes.
PLIMSETT_VBMI2 __m256i Codes(__m128i first, __m128i second, __m128i third,
                             const std::uint32_t* forms, __mmask16 wanted, __mmask16& wrong) {
  const __m512i sixBits = _mm512_set1_epi32(0x3F);
  const __m512i character = _mm512_or_si512(
      _mm512_or_si512(
          _mm512_slli_epi32(_mm512_and_si512(_mm512_cvtepu8_epi32(first), _mm512_set1_epi32(0x0F)),
                            12),
          _mm512_slli_epi32(_mm512_and_si512(_mm512_cvtepu8_epi32(second), sixBits), 6)),
      _mm512_and_si512(_mm512_cvtepu8_epi32(third), sixBits));
  const __m512i entries = _mm512_i32gather_epi32(character, forms, 4);
  wrong |=
      _mm512_mask_cmpneq_epi32_mask(wanted, _mm512_srli_epi32(entries, 24), _mm512_set1_epi32(2));
  // The two bytes of each code, in the order they are written.
  return _mm512_cvtepi32_epi16(entries);
}

PLIMSETT_VBMI2 std::size_t FromUtf8Avx512(const unsigned char* p, std::size_t n,
                                          const std::uint32_t* forms, char*& out) {
  char* o = out;
  std::size_t i = 0;
  while (i + 64 <= n) {
    const __m512i block = _mm512_loadu_si512(p + i);
    if (_mm512_movepi8_mask(block) == 0) {
      _mm512_storeu_si512(o, block);
      o += 64;
      i += 64;
      continue;
    }
    const __mmask64 leads =
        _mm512_cmpge_epu8_mask(block, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t threes = _mm512_mask_cmplt_epu8_mask(
        leads, _mm512_sub_epi8(block, _mm512_set1_epi8(static_cast<char>(0xE0))),
        _mm512_set1_epi8(0x10));
    if (threes != leads) break;
    // A sequence begun in the last two bytes is left to the next block.
    const std::uint64_t cut = threes >> 62;
    const unsigned length = cut != 0 ? 62 + static_cast<unsigned>(std::countr_zero(cut)) : 64;
    const std::uint64_t within =
        length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    const std::uint64_t firsts = threes & within;
    const auto count = static_cast<unsigned>(std::popcount(firsts));
    const __m512i first = _mm512_maskz_compress_epi8(firsts, block);
    const __m512i second = _mm512_maskz_compress_epi8(firsts << 1, block);
    const __m512i third = _mm512_maskz_compress_epi8(firsts << 2, block);
    __mmask16 wrong = 0;
    const __m256i low =
        Codes(_mm512_castsi512_si128(first), _mm512_castsi512_si128(second),
              _mm512_castsi512_si128(third), forms,
              count >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << count) - 1), wrong);
    __m256i high = _mm256_setzero_si256();
    if (count > 16) {  // at most 21 in 64 bytes
      high = Codes(_mm512_extracti32x4_epi32(first, 1), _mm512_extracti32x4_epi32(second, 1),
                   _mm512_extracti32x4_epi32(third, 1), forms,
                   static_cast<__mmask16>((1u << (count - 16)) - 1), wrong);
    }
    if (wrong != 0) break;
    const __m512i codes = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    const __m512i placed = _mm512_mask_expand_epi8(block, firsts | firsts << 1, codes);
    const std::uint64_t kept = within & ~(firsts << 2);
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, placed));
    o += std::popcount(kept);
    i += length;
  }
  out = o;
  return i;
}

// The other way, 32 bytes of the code page at a time: each byte widened to
// a 16-bit lane, the codes of the double-byte characters read with a
// gather, the first two bytes of each character's UTF-8 expanded into the
// lanes of its lead bytes and the third into those of its second bytes,
// and the lanes compressed back into bytes: one byte of each lane, both of
// a lead byte's. A block with a single byte that is no ASCII, or a code
// whose character is not three bytes of UTF-8, is left to the scalar walk.
PLIMSETT_VBMI2 std::size_t ToUtf8Avx512(const unsigned char* p, std::size_t n,
                                        const std::uint32_t* utf8, const ByteRanges& leadBytes,
                                        char*& out) {
  char* o = out;
  std::size_t i = 0;
  while (i + 64 <= n) {
    const __m512i block = _mm512_loadu_si512(p + i);
    const std::uint64_t high = _mm512_movepi8_mask(block);
    if (static_cast<std::uint32_t>(high) == 0) {
      const unsigned ascii = high == 0 ? 64 : 32;
      _mm512_storeu_si512(o, block);
      o += ascii;
      i += ascii;
      continue;
    }
    std::uint64_t leads = 0;
    for (unsigned r = 0; r < leadBytes.count; ++r) {
      leads |= _mm512_cmple_epu8_mask(
          _mm512_sub_epi8(block, _mm512_set1_epi8(static_cast<char>(leadBytes.first[r]))),
          _mm512_set1_epi8(static_cast<char>(leadBytes.last[r] - leadBytes.first[r])));
    }
    // In a run of lead bytes that begins a character every second byte
    // begins one. A character begun in byte 31 is left to the next round.
    const std::uint64_t firsts = plimsett::detail::FirstBytes(leads);
    const unsigned length = (firsts >> 31 & 1) != 0 ? 31 : 32;
    const std::uint32_t within = length == 32 ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    const std::uint32_t pairs = static_cast<std::uint32_t>(firsts) & within;
    if ((high & within & ~(std::uint64_t{pairs} | std::uint64_t{pairs} << 1)) != 0) break;
    const auto count = static_cast<unsigned>(std::popcount(pairs));
    __m512i lanes = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(block));
    const __m512i first = _mm512_maskz_compress_epi16(pairs, lanes);
    const __m512i second = _mm512_maskz_compress_epi16(pairs << 1, lanes);
    const __m512i codes = _mm512_or_si512(_mm512_slli_epi16(first, 8), second);
    const __m512i entries =
        _mm512_i32gather_epi32(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(codes)), utf8, 4);
    const auto wanted = static_cast<__mmask16>(count >= 16 ? 0xFFFF : (1u << count) - 1);
    if (_mm512_mask_cmpneq_epi32_mask(wanted, _mm512_srli_epi32(entries, 24),
                                      _mm512_set1_epi32(3)) != 0) {
      break;
    }
    const __m512i firstTwo = _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(entries));
    const __m512i third = _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(
        _mm512_and_si512(_mm512_srli_epi32(entries, 16), _mm512_set1_epi32(0xFF))));
    lanes = _mm512_mask_expand_epi16(lanes, pairs, firstTwo);
    lanes = _mm512_mask_expand_epi16(lanes, pairs << 1, third);
    const std::uint64_t kept = _mm512_movepi8_mask(_mm512_or_si512(
        _mm512_maskz_mov_epi16(within, _mm512_set1_epi16(0x0080)),
        _mm512_maskz_mov_epi16(pairs, _mm512_set1_epi16(static_cast<short>(0x8000)))));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, lanes));
    o += std::popcount(kept);
    i += length;
  }
  out = o;
  return i;
}

}  // namespace

ToUtf8Blocks Avx512ToUtf8Blocks() {
  return plimsett::detail::ProcessorHasAvx512Vbmi2() ? ToUtf8Avx512 : nullptr;
}

FromUtf8Blocks Avx512FromUtf8Blocks() {
  return plimsett::detail::ProcessorHasAvx512Vbmi2() ? FromUtf8Avx512 : nullptr;
}

}  // namespace plimsett::encodings::detail

#else

namespace plimsett::encodings::detail {
FromUtf8Blocks Avx512FromUtf8Blocks() { return nullptr; }
ToUtf8Blocks Avx512ToUtf8Blocks() { return nullptr; }
}  // namespace plimsett::encodings::detail

#endif
