// Runs of ASCII, found and copied a vector at a time: what every code
// page this program takes keeps as it is, and most of a typical text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plimsett::encodings::detail {

// Copies the ASCII bytes at the start of the `n` bytes at `p` to `out` and
// returns how many there are. Whole vectors are copied, so up to 15 bytes
// after the run may be written too, but never past out + n.
inline std::size_t CopyAsciiRun(const unsigned char* p, std::size_t n, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(high));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      std::memcpy(out + i, &word, 8);
      const std::uint64_t high = word & 0x8080808080808080u;
      if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
    }
  }
  for (; i < n && p[i] < 0x80; ++i) out[i] = static_cast<char>(p[i]);
  return i;
}

}  // namespace plimsett::encodings::detail
