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

// Up to two ranges of byte values, as the lead bytes of a code page lie.
struct ByteRanges {
  unsigned count = 0;
  std::uint8_t first[2] = {};
  std::uint8_t last[2] = {};
};

// Whether every one of the `n` bytes at `p` is ASCII.
inline bool AllAscii(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    const auto load = [&](std::size_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
    };
    const __m128i any =
        _mm_or_si128(_mm_or_si128(load(0), load(16)), _mm_or_si128(load(32), load(48)));
    if (_mm_movemask_epi8(any) != 0) return false;
  }
#endif
  unsigned char any = 0;
  for (; i < n; ++i) any |= p[i];
  return any < 0x80;
}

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

#if defined(__SSE2__)

inline void Copy16(const unsigned char* p, char* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Copies the `size` bytes of ASCII at `p` to `out`, 16 at a time: up to 15
// bytes more are read and written, 16 even where `size` is 0.
inline void CopyAsciiGap(const unsigned char* p, std::size_t size, char* out) {
  std::size_t k = 0;
  do {
    Copy16(p + k, out + k);
    k += 16;
  } while (k < size);
}

// Bit k set where byte k of the 64 at `p` is 0x80 or more, or with
// kLeadsOnly 0xC0 or more (the first bytes of UTF-8 sequences).
template <bool kLeadsOnly>
std::uint64_t HighBytes(const unsigned char* p) {
  std::uint64_t mask = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if constexpr (kLeadsOnly) {
      bits &= static_cast<unsigned>(_mm_movemask_epi8(_mm_add_epi8(bytes, bytes)));
    }
    mask |= std::uint64_t{bits} << (16 * k);
  }
  return mask;
}

// Bit k set where byte k of the 64 at `p` lies in one of `ranges`.
inline std::uint64_t BytesIn(const unsigned char* p, const ByteRanges& ranges) {
  std::uint64_t mask = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    __m128i in = _mm_setzero_si128();
    for (unsigned r = 0; r < ranges.count; ++r) {
      const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(ranges.first[r])));
      const __m128i span = _mm_set1_epi8(static_cast<char>(ranges.last[r] - ranges.first[r]));
      in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset));
    }
    mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(in))} << (16 * k);
  }
  return mask;
}

// Where ASCII and other characters take turns every few bytes, finding each
// run's end costs more than the run: here every 64 bytes give one mask of
// where the other characters begin, the ASCII between them is copied 16
// bytes at a time, and the branches follow the mask's bits, not the text.
//
// `starts(block, from)` gives the mask of the 64 bytes at `block` where
// characters that are no ASCII begin, from bit `from` on, where a
// character begins. `step(p, o)` writes such a character at `p` to `o`,
// moves `o` on and returns its length, or 0 to refuse it. Walks the whole
// blocks that leave 16 bytes after them, and returns where it stopped
// (at the start of a character); `refused` is set for a refusal, at its
// character. Besides what `step` writes, it writes a byte for each byte of
// ASCII and up to 15 bytes past the last, which stay within a byte of room
// for each byte of `p`.
template <typename Starts, typename Step>
std::size_t WalkBlocks(const unsigned char* p, std::size_t n, char*& out, bool& refused,
                       Starts starts, Step step) {
  char* o = out;
  std::size_t done = 0;  // the bytes converted so far
  refused = false;
  for (std::size_t block = 0; block + 64 + 16 <= n; block += 64) {
    // A character begun before the block ends at most three bytes into it;
    // the ASCII before the block may not have been copied yet.
    for (std::uint64_t left = starts(p + block, done > block ? unsigned(done - block) : 0u);
         left != 0; left &= left - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(left));
      CopyAsciiGap(p + done, at - done, o);
      o += at - done;
      const std::size_t length = step(p + at, o);
      if (length == 0) {
        refused = true;
        out = o;
        return at;
      }
      done = at + length;
    }
    // The ASCII to the end of the block, while it is in the cache.
    if (done < block + 64) {
      CopyAsciiGap(p + done, block + 64 - done, o);
      o += block + 64 - done;
      done = block + 64;
    }
  }
  out = o;
  return done;
}

#endif

}  // namespace plimsett::encodings::detail
