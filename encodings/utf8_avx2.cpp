// UTF-8 checked with AVX2: a block is two 32-byte registers. Built into
// every x86 build but only called where the processor says it has AVX2, so
// the builds still ask for no more than their baseline.
#include "encodings/utf8_vectors.h"

#if PLIMSETT_X86_VECTORS

#include <immintrin.h>

#include "core/processor.h"
#include "encodings/utf8_lookup.h"

namespace plimsett::encodings::detail {

namespace {

#define PLIMSETT_AVX2 __attribute__((target("avx2")))

namespace lookup = utf8_lookup;

PLIMSETT_AVX2 __m256i Table(const lookup::Table& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

PLIMSETT_AVX2 __m256i Load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The bytes of `input` moved up by N places, the last N bytes of `previous`
// coming in below.
template <int N>
PLIMSETT_AVX2 __m256i Earlier(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

struct Checker {
  __m256i firstHigh, firstLow, secondHigh, nibble;
  // Non-zero past the end of a register whose last bytes begin a sequence.
  __m256i unfinishedLimit;

  PLIMSETT_AVX2 Checker()
      : firstHigh(Table(lookup::kFirstHigh)),
        firstLow(Table(lookup::kFirstLow)),
        secondHigh(Table(lookup::kSecondHigh)),
        nibble(_mm256_set1_epi8(0x0F)),
        unfinishedLimit(_mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                         static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                         static_cast<char>(0xC0 - 1))) {}

  // Non-zero lanes where `input`, after `previous`, is malformed.
  PLIMSETT_AVX2 __m256i Errors(__m256i input, __m256i previous) const {
    const __m256i prev1 = Earlier<1>(input, previous);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
            _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
        _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
    const __m256i third =
        _mm256_subs_epu8(Earlier<2>(input, previous), _mm256_set1_epi8(lookup::kThirdByteAfter));
    const __m256i fourth =
        _mm256_subs_epu8(Earlier<3>(input, previous), _mm256_set1_epi8(lookup::kFourthByteAfter));
    const __m256i wanted =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(wanted, special);
  }

  PLIMSETT_AVX2 __m256i Unfinished(__m256i input) const {
    return _mm256_subs_epu8(input, unfinishedLimit);
  }
};

PLIMSETT_AVX2 std::size_t Avx2Prefix(const unsigned char* p, std::size_t n) {
  const Checker checker;
  __m256i previous = _mm256_setzero_si256();
  __m256i unfinished = _mm256_setzero_si256();
  std::size_t whole = 0;  // where the well-formed start ends so far
  for (std::size_t i = 0; i + 64 <= n; i += 64) {
    const __m256i low = Load(p + i);
    const __m256i high = Load(p + i + 32);
    __m256i errors;
    if (_mm256_movemask_epi8(_mm256_or_si256(low, high)) == 0) {
      errors = unfinished;  // ASCII cannot finish what the block before began
    } else {
      errors = _mm256_or_si256(checker.Errors(low, previous), checker.Errors(high, low));
      unfinished = checker.Unfinished(high);
    }
    if (!_mm256_testz_si256(errors, errors)) break;
    previous = high;
    whole = i + 64 - UnfinishedAtEnd(p + i + 64);
  }
  return whole;
}

}  // namespace

Utf8Prefix Avx2Utf8Prefix() { return plimsett::detail::ProcessorHasAvx2() ? Avx2Prefix : nullptr; }

}  // namespace plimsett::encodings::detail

#endif
