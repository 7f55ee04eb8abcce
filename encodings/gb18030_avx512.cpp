// GB18030's four-byte codes past the plane with AVX-512 (F, BW), both
// ways: a text of emoji or rare ideographs is all of them, and each takes
// four bytes of UTF-8 too. Sixteen characters, 64 bytes, at a time. Codes
// are checked, numbered by two multiply-adds and written as UTF-8; UTF-8
// is numbered and its code's digits (in bases 10, 126, 10) found by
// division in single precision, exact for numbers below 2^24. A block
// with anything else is left to the scalar walk (gb18030.cpp). Built into every x86 build but only
// called where the processor has these instructions.
#include "encodings/gb18030.h"
#include "encodings/utf8_vectors.h"  // PLIMSETT_X86_VECTORS

#if PLIMSETT_X86_VECTORS

#include "core/x86_intrinsics.h"

#include "core/processor.h"
#include "encodings/gb18030_tables.h"

namespace plimsett::encodings::detail {

namespace {

__attribute__((target("avx512f,avx512bw"))) std::size_t FourByteBlocksAvx512(const unsigned char* p,
                                                                             std::size_t n,
                                                                             char*& out) {
  // Each code b1 b2 b3 b4 is one 32-bit lane, b1 its lowest byte.
  const __m512i offsets = _mm512_set1_epi32(0x30813081);
  const __m512i limits = _mm512_set1_epi32(0x097D097D);  // b1, b3 81-FE; b2, b4 30-39
  const __m512i tens = _mm512_set1_epi32(0x010A010A);    // b1 * 10 + b2, b3 * 10 + b4
  const __m512i places = _mm512_set1_epi32(0x000104EC);  // the first * 1260 + the second
  const __m512i first = _mm512_set1_epi32(static_cast<int>(gb18030::kSupplementaryFirst));
  const __m512i planes = _mm512_set1_epi32(0x100000);
  const __m512i low6 = _mm512_set1_epi32(0x3F);
  const __m512i marks = _mm512_set1_epi32(static_cast<int>(0x808080F0u));
  char* o = out;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i digits = _mm512_sub_epi8(_mm512_loadu_si512(p + i), offsets);
    if (_mm512_cmpgt_epu8_mask(digits, limits) != 0) break;
    const __m512i number = _mm512_madd_epi16(_mm512_maddubs_epi16(digits, tens), places);
    const __m512i past = _mm512_sub_epi32(number, first);  // character - U+10000
    if (_mm512_cmpge_epu32_mask(past, planes) != 0) break;
    const __m512i c = _mm512_add_epi32(past, _mm512_set1_epi32(0x10000));
    // F0 | c >> 18, then 80 | each six bits, in memory order.
    const __m512i utf8 = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi32(c, 18),
                        _mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(c, 12), low6), 8)),
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(c, 6), low6), 16),
                        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(c, low6), 24), marks)));
    _mm512_storeu_si512(o, utf8);
    o += 64;
  }
  out = o;
  return i;
}

// The whole quotient of `a` by `b`, both below 2^24.
__attribute__((target("avx512f,avx512bw"))) __m512i Quotient(__m512i a, float b) {
  return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(a), _mm512_set1_ps(b)));
}

__attribute__((target("avx512f,avx512bw"))) std::size_t SupplementaryFormsAvx512(
    const unsigned char* p, std::size_t n, char*& out) {
  const __m512i low6 = _mm512_set1_epi32(0x3F);
  char* o = out;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i utf8 = _mm512_loadu_si512(p + i);
    // Well-formed UTF-8 (the callers'): a sequence of four bytes in each lane.
    const __m512i marks = _mm512_and_si512(utf8, _mm512_set1_epi32(static_cast<int>(0xC0C0C0F8u)));
    if (_mm512_cmpneq_epi32_mask(marks, _mm512_set1_epi32(static_cast<int>(0x808080F0u))) != 0)
      break;
    const __m512i c = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(utf8, _mm512_set1_epi32(0x07)), 18),
                        _mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(utf8, 8), low6), 12)),
        _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(utf8, 16), low6), 6),
                        _mm512_and_si512(_mm512_srli_epi32(utf8, 24), low6)));
    const __m512i past = _mm512_sub_epi32(c, _mm512_set1_epi32(0x10000));
    // b1 = 90 + past / 12600; then the rest in 1260s, 10s and ones.
    const __m512i q1 = Quotient(past, 12600.0f);
    const __m512i r1 = _mm512_sub_epi32(past, _mm512_mullo_epi32(q1, _mm512_set1_epi32(12600)));
    const __m512i q2 = Quotient(r1, 1260.0f);
    const __m512i r2 = _mm512_sub_epi32(r1, _mm512_mullo_epi32(q2, _mm512_set1_epi32(1260)));
    const __m512i q3 = Quotient(r2, 10.0f);
    const __m512i r3 = _mm512_sub_epi32(r2, _mm512_mullo_epi32(q3, _mm512_set1_epi32(10)));
    const __m512i form = _mm512_add_epi32(
        _mm512_or_si512(_mm512_or_si512(q1, _mm512_slli_epi32(q2, 8)),
                        _mm512_or_si512(_mm512_slli_epi32(q3, 16), _mm512_slli_epi32(r3, 24))),
        _mm512_set1_epi32(0x30813090));
    _mm512_storeu_si512(o, form);
    o += 64;
  }
  out = o;
  return i;
}

}  // namespace

FourByteBlocks Avx512FourByteBlocks() {
  return plimsett::detail::ProcessorHasAvx512Bw() ? FourByteBlocksAvx512 : nullptr;
}

FourByteBlocks Avx512SupplementaryForms() {
  return plimsett::detail::ProcessorHasAvx512Bw() ? SupplementaryFormsAvx512 : nullptr;
}

}  // namespace plimsett::encodings::detail

#else

namespace plimsett::encodings::detail {
FourByteBlocks Avx512FourByteBlocks() { return nullptr; }
FourByteBlocks Avx512SupplementaryForms() { return nullptr; }
}  // namespace plimsett::encodings::detail

#endif
