// UTF-8 checked with AVX-512 (F and BW): a block is one 64-byte register.
// Built into every x86 build but only called where the processor says it
// has AVX-512, so the builds still ask for no more than their baseline.
#include "encodings/utf8_vectors.h"

#if PLIMSETT_X86_VECTORS

#include <immintrin.h>

#include <array>
#include <cstdint>

#include "core/processor.h"
#include "encodings/utf8_lookup.h"

namespace plimsett::encodings::detail {

namespace {

#define PLIMSETT_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace lookup = utf8_lookup;

// A table in each of the four 16-byte lanes.
constexpr std::array<std::uint8_t, 64> InEveryLane(const lookup::Table& table) {
  std::array<std::uint8_t, 64> lanes{};
  for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = table[i % 16];
  return lanes;
}

constexpr std::array<std::uint8_t, 64> kFirstHigh = InEveryLane(lookup::kFirstHigh);
constexpr std::array<std::uint8_t, 64> kFirstLow = InEveryLane(lookup::kFirstLow);
constexpr std::array<std::uint8_t, 64> kSecondHigh = InEveryLane(lookup::kSecondHigh);

PLIMSETT_AVX512 __m512i Table(const std::array<std::uint8_t, 64>& table) {
  return _mm512_loadu_si512(table.data());
}

// The bytes of `input` moved up by N places, the last N bytes of `previous`
// coming in below: each 16-byte lane is joined with the lane before it.
template <int N>
PLIMSETT_AVX512 __m512i Earlier(__m512i input, __m512i previous) {
  const __m512i lanesBefore = _mm512_permutex2var_epi32(
      input, _mm512_setr_epi32(28, 29, 30, 31, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), previous);
  return _mm512_alignr_epi8(input, lanesBefore, 16 - N);
}

PLIMSETT_AVX512 std::size_t Avx512Prefix(const unsigned char* p, std::size_t n) {
  const __m512i firstHigh = Table(kFirstHigh);
  const __m512i firstLow = Table(kFirstLow);
  const __m512i secondHigh = Table(kSecondHigh);
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const __m512i thirdByteAfter = _mm512_set1_epi8(lookup::kThirdByteAfter);
  const __m512i fourthByteAfter = _mm512_set1_epi8(lookup::kFourthByteAfter);
  const __m512i top = _mm512_set1_epi8(static_cast<char>(0x80));
  // Non-zero past the end of a block whose last bytes begin a sequence.
  alignas(64) static constexpr unsigned char kUnfinishedLimit[64] = {
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255,      255,      255,     255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255,      255,      255,     255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255,      255,      255,     255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255,      255,      255,     255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};
  const __m512i unfinishedLimit = _mm512_load_si512(kUnfinishedLimit);

  __m512i previous = _mm512_setzero_si512();
  __m512i unfinished = _mm512_setzero_si512();
  std::size_t whole = 0;  // where the well-formed start ends so far
  for (std::size_t i = 0; i + 64 <= n; i += 64) {
    const __m512i input = _mm512_loadu_si512(p + i);
    __m512i errors;
    if (_mm512_movepi8_mask(input) == 0) {
      errors = unfinished;  // ASCII cannot finish what the block before began
    } else {
      const __m512i prev1 = Earlier<1>(input, previous);
      const __m512i special = _mm512_and_si512(
          _mm512_and_si512(
              _mm512_shuffle_epi8(firstHigh, _mm512_and_si512(_mm512_srli_epi16(prev1, 4), nibble)),
              _mm512_shuffle_epi8(firstLow, _mm512_and_si512(prev1, nibble))),
          _mm512_shuffle_epi8(secondHigh, _mm512_and_si512(_mm512_srli_epi16(input, 4), nibble)));
      const __m512i wanted = _mm512_and_si512(
          _mm512_or_si512(_mm512_subs_epu8(Earlier<2>(input, previous), thirdByteAfter),
                          _mm512_subs_epu8(Earlier<3>(input, previous), fourthByteAfter)),
          top);
      errors = _mm512_xor_si512(wanted, special);
      unfinished = _mm512_subs_epu8(input, unfinishedLimit);
    }
    if (_mm512_test_epi8_mask(errors, errors) != 0) break;
    previous = input;
    whole = i + 64 - UnfinishedAtEnd(p + i + 64);
  }
  return whole;
}

}  // namespace

Utf8Prefix Avx512Utf8Prefix() {
  return plimsett::detail::ProcessorHasAvx512Bw() ? Avx512Prefix : nullptr;
}

}  // namespace plimsett::encodings::detail

#endif
