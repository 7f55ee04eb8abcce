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

#if defined(__SSE2__)

inline void Copy16(const unsigned char* p, char* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Bit k set where byte k of the 64 at `p` is 0x80 or more, or with
// kLeadsOnly 0xC0 or more (the first bytes of UTF-8 sequences).
template <bool kLeadsOnly>
std::uint64_t HighBytes(const unsigned char* p) {
  std::uint64_t mask = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if constexpr (kLeadsOnly)
      bits &= static_cast<unsigned>(_mm_movemask_epi8(_mm_add_epi8(bytes, bytes)));
    mask |= std::uint64_t{bits} << (16 * k);
  }
  return mask;
}

// Where ASCII and other characters take turns every few bytes, finding each
// run's end costs more than the run: here every 64 bytes give one mask of
// where the other characters begin, the ASCII between them is copied 16
// bytes at a time, and the branches follow the mask's bits, not the text.
//
// `step(p, o)` writes the character that is no ASCII at `p` to `o`, moves
// `o` on and returns the character's length, or 0 to refuse it; with
// kLeadsOnly a character begins with a byte of 0xC0 or more, else with any
// byte of 0x80 or more (its second byte may be anything). Walks the whole
// blocks that leave 16 bytes after them, and returns where it stopped
// (at the start of a character); `refused` is set for a refusal, at its
// character. `out` has room for as many bytes as `p` up to where it stops,
// and 15 more.
template <bool kLeadsOnly, typename Step>
std::size_t WalkBlocks(const unsigned char* p, std::size_t n, char*& out, bool& refused,
                       Step step) {
  char* o = out;
  std::size_t done = 0;  // the bytes converted so far
  refused = false;
  for (std::size_t block = 0; block + 64 + 16 <= n; block += 64) {
    // A character begun before the block ends at most three bytes into it;
    // the ASCII before the block may not have been copied yet.
    std::uint64_t starts = HighBytes<kLeadsOnly>(p + block);
    if (done > block) starts &= ~std::uint64_t{0} << (done - block);
    while (starts != 0) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(starts));
      // The ASCII before it; 16 bytes are copied even where there is none.
      std::size_t k = 0;
      do {
        Copy16(p + done + k, o + k);
        k += 16;
      } while (done + k < at);
      o += at - done;
      const std::size_t length = step(p + at, o);
      if (length == 0) {
        refused = true;
        done = at;
        break;
      }
      done = at + length;
      // Bytes of the character itself begin nothing. In UTF-8 they are no
      // lead bytes, and the next start does not wait for this character.
      if constexpr (kLeadsOnly) {
        starts &= starts - 1;
      } else {
        starts = done - block < 64 ? starts & ~std::uint64_t{0} << (done - block) : 0;
      }
    }
    if (refused) break;
  }
  out = o;
  return done;
}

#endif

}  // namespace plimsett::encodings::detail
