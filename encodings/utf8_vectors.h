// UTF-8 checked a block of 64 bytes at a time with a few vector operations
// (the lookup method of Keiser and Lemire: three table lookups by the
// nibbles of each byte and of the byte before it flag every malformed pair,
// and two saturating subtractions the bytes that a lead byte two or three
// places back asks for). A vector only finds where the input stays well
// formed; ScanUtf8 reads on from there byte by byte, so that where and how
// the input goes wrong is always the reference's answer.
#pragma once

#include <cstddef>
#include <string_view>

#include "encodings/utf8.h"

// Builds for x86 with GCC or clang have the vector paths (utf8_avx2.cpp,
// utf8_avx512.cpp); every other build has none, and the byte-by-byte scan.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PLIMSETT_X86_VECTORS 1
#else
#define PLIMSETT_X86_VECTORS 0
#endif

namespace plimsett::encodings::detail {

// The length of a start of the `n` bytes at `p` made of whole, well-formed
// sequences: it ends at the last character boundary before the first block
// where something is wrong, or before the last bytes that fill no block.
using Utf8Prefix = std::size_t (*)(const unsigned char* p, std::size_t n);

// Each path, or nullptr where the build or the processor has none.
Utf8Prefix Avx2Utf8Prefix();
Utf8Prefix Avx512Utf8Prefix();
Utf8Prefix Simd128Utf8Prefix();  // WebAssembly SIMD (utf8_simd128.cpp)

// The widest path of this machine, or nullptr.
Utf8Prefix FastestUtf8Prefix();

// `prefix` (nullptr: none), then ScanUtf8Reference for the rest.
Utf8Scan ScanUtf8With(Utf8Prefix prefix, std::string_view text);

// Bytes at the end of a block that are a sequence still waiting for bytes
// from the next block, in input the vectors have found well formed.
inline std::size_t UnfinishedAtEnd(const unsigned char* end) {
  if (end[-1] >= 0xC0) return 1;
  if (end[-2] >= 0xE0) return 2;
  if (end[-3] >= 0xF0) return 3;
  return 0;
}

}  // namespace plimsett::encodings::detail
