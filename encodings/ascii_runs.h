// Runs of ASCII, found and copied a vector at a time: what every code
// page this program takes keeps as it is, and most of a typical text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sixteen bytes at a time with SSE2 (every x86-64 processor) or with
// WebAssembly SIMD (the web page's module): the few operations below, which
// both supply lane for lane.
#if defined(__SSE2__)
#include <emmintrin.h>
#define PLIMSETT_BYTE_VECTORS 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define PLIMSETT_BYTE_VECTORS 1
#else
#define PLIMSETT_BYTE_VECTORS 0
#endif

namespace plimsett::encodings::detail {

#if PLIMSETT_BYTE_VECTORS
namespace bytes16 {

#if defined(__SSE2__)
using Vector = __m128i;
inline Vector Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, Vector x) { _mm_storeu_si128(static_cast<__m128i*>(p), x); }
inline Vector Splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline Vector Zero() { return _mm_setzero_si128(); }
inline Vector Or(Vector x, Vector y) { return _mm_or_si128(x, y); }
inline Vector And(Vector x, Vector y) { return _mm_and_si128(x, y); }
inline Vector Add(Vector x, Vector y) { return _mm_add_epi8(x, y); }
inline Vector Sub(Vector x, Vector y) { return _mm_sub_epi8(x, y); }
inline Vector MinUnsigned(Vector x, Vector y) { return _mm_min_epu8(x, y); }
inline Vector Equal(Vector x, Vector y) { return _mm_cmpeq_epi8(x, y); }
// All ones where the lane, read as signed, is above the other's.
inline Vector GreaterSigned(Vector x, Vector y) { return _mm_cmpgt_epi8(x, y); }
// Bit k set where lane k has its bit 7 set.
inline unsigned HighBits(Vector x) { return static_cast<unsigned>(_mm_movemask_epi8(x)); }
#else
using Vector = v128_t;
inline Vector Load(const void* p) { return wasm_v128_load(p); }
inline void Store(void* p, Vector x) { wasm_v128_store(p, x); }
inline Vector Splat(std::uint8_t b) { return wasm_u8x16_splat(b); }
inline Vector Zero() { return wasm_i64x2_const(0, 0); }
inline Vector Or(Vector x, Vector y) { return wasm_v128_or(x, y); }
inline Vector And(Vector x, Vector y) { return wasm_v128_and(x, y); }
inline Vector Add(Vector x, Vector y) { return wasm_i8x16_add(x, y); }
inline Vector Sub(Vector x, Vector y) { return wasm_i8x16_sub(x, y); }
inline Vector MinUnsigned(Vector x, Vector y) { return wasm_u8x16_min(x, y); }
inline Vector Equal(Vector x, Vector y) { return wasm_i8x16_eq(x, y); }
inline Vector GreaterSigned(Vector x, Vector y) { return wasm_i8x16_gt(x, y); }
inline unsigned HighBits(Vector x) { return wasm_i8x16_bitmask(x); }
#endif

}  // namespace bytes16
#endif

// Up to two ranges of byte values, as the lead bytes of a code page lie.
struct ByteRanges {
  unsigned count = 0;
  std::uint8_t first[2] = {};
  std::uint8_t last[2] = {};
};

// Whether every one of the `n` bytes at `p` is ASCII.
inline bool AllAscii(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if PLIMSETT_BYTE_VECTORS
  using namespace bytes16;
  for (; i + 64 <= n; i += 64) {
    const auto load = [&](std::size_t k) { return Load(p + i + k); };
    if (HighBits(Or(Or(load(0), load(16)), Or(load(32), load(48)))) != 0) return false;
  }
#endif
  unsigned char any = 0;
  for (; i < n; ++i) any |= p[i];
  return any < 0x80;
}

// The length of the run of bytes 01 to 7F at the start of the `n` bytes at
// `p`: ASCII with no zero, which a code page that keeps ASCII as it is takes
// byte for byte and which holds as many characters as bytes. A byte-set
// text is such a run from end to end.
inline std::size_t PlainAsciiPrefixReference(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] != 0 && p[i] < 0x80) ++i;
  return i;
}

inline std::size_t PlainAsciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if PLIMSETT_BYTE_VECTORS
  using namespace bytes16;
  // Read as signed, exactly the bytes 01 to 7F are above zero.
  const auto plain = [&](std::size_t at) { return GreaterSigned(Load(p + at), Zero()); };
  for (; i + 64 <= n; i += 64) {
    const Vector all = And(And(plain(i), plain(i + 16)), And(plain(i + 32), plain(i + 48)));
    if (HighBits(all) != 0xFFFF) break;
  }
  for (; i + 16 <= n; i += 16) {
    const unsigned bits = HighBits(plain(i));
    if (bits != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(bits));
  }
#endif
  return i + PlainAsciiPrefixReference(p + i, n - i);
}

// Copies the ASCII bytes at the start of the `n` bytes at `p` to `out` and
// returns how many there are. Whole vectors are copied, so up to 15 bytes
// after the run may be written too, but never past out + n.
inline std::size_t CopyAsciiRun(const unsigned char* p, std::size_t n, char* out) {
  std::size_t i = 0;
#if PLIMSETT_BYTE_VECTORS
  for (; i + 16 <= n; i += 16) {
    const bytes16::Vector bytes = bytes16::Load(p + i);
    bytes16::Store(out + i, bytes);
    const unsigned high = bytes16::HighBits(bytes);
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

#if PLIMSETT_BYTE_VECTORS

inline void Copy16(const unsigned char* p, char* out) { bytes16::Store(out, bytes16::Load(p)); }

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
  using namespace bytes16;
  std::uint64_t mask = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const Vector bytes = Load(p + 16 * k);
    unsigned bits = HighBits(bytes);
    if constexpr (kLeadsOnly) bits &= HighBits(Add(bytes, bytes));
    mask |= std::uint64_t{bits} << (16 * k);
  }
  return mask;
}

// Bit k set where byte k of the 64 at `p` lies in one of `ranges`.
inline std::uint64_t BytesIn(const unsigned char* p, const ByteRanges& ranges) {
  using namespace bytes16;
  std::uint64_t mask = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const Vector bytes = Load(p + 16 * k);
    Vector in = Zero();
    for (unsigned r = 0; r < ranges.count; ++r) {
      const Vector offset = Sub(bytes, Splat(ranges.first[r]));
      const Vector span = Splat(static_cast<std::uint8_t>(ranges.last[r] - ranges.first[r]));
      in = Or(in, Equal(MinUnsigned(offset, span), offset));
    }
    mask |= std::uint64_t{HighBits(in)} << (16 * k);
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
