// What the native build must know of each code page besides what iconv
// tells it: the name iconv gives it, its lead bytes, and where Windows'
// tables (the truth for this program's users) say more than the C
// library's. Everything else comes from iconv.
#pragma once

#include <cstdint>
#include <span>

namespace plimsett::encodings {

struct ByteRange {
  std::uint8_t first;
  std::uint8_t last;
};

// Double-byte codes that Windows maps to the private use area, one after
// the other: lead byte by lead byte, and for each lead byte its second
// bytes in `trails`, range by range.
struct PrivateUseBlock {
  ByteRange leads;
  std::span<const ByteRange> trails;
  // The character of the first code; kGoesOn: the one after the last
  // character of the block before.
  char32_t firstCharacter;
};
inline constexpr char32_t kGoesOn = 0;

struct SingleByteCharacter {
  std::uint8_t byte;
  char32_t character;
};

// Where two codes decode to one character, the one its encoding gives.
struct PreferredCode {
  char32_t character;
  std::uint16_t code;  // lead byte * 256 + second byte
};

struct NativeCodePage {
  unsigned number;
  const char* iconvName;
  std::span<const ByteRange> leadBytes;
  std::span<const PrivateUseBlock> privateUse;
  // Single bytes that Windows maps and the C library leaves out, beyond
  // the C1 rule (see system_code_page_iconv.cpp).
  std::span<const SingleByteCharacter> extraBytes;
  std::span<const PreferredCode> preferredCodes;
  // Windows gives each single byte that is no character a placeholder in
  // the private use area, from this one on in the order of the bytes (0:
  // none). Decoding refuses such a byte all the same, but encoding turns
  // its placeholder back into it.
  char32_t firstPlaceholder;
};

// nullptr for a code page the native build does not know.
const NativeCodePage* FindNativeCodePage(unsigned number);

}  // namespace plimsett::encodings
