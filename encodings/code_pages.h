// The code pages that bytesettext --code-page and the page take, one row
// each. Whatever lists them, loops over them or opens one reads its facts
// here: the check of --code-page, bytesettext --list-code-pages (and from
// it --help, the manual page and README.txt), the page's chooser, the
// tables the page's module carries, the native build's corrections of
// glibc, the fuzzers, the benchmarks and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace plimsett::encodings {

// How a code page makes characters of bytes; chosen once, when it is opened
// (code_page.h).
enum class CodePageKind : std::uint8_t {
  kSingleByte,  // a byte each, as the system's table says
  kDoubleByte,  // a byte, or a lead byte and the byte after it
  kGb18030,     // GB18030-2022: one, two or four bytes, from the program's own tables
  kUtf8,        // UTF-8 itself, which is checked and passed on as it is
};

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

// Where Windows' table (the truth for this program's users) says more than
// glibc's iconv, which the native build fills its tables from
// (system_code_page_iconv.cpp); besides, for every code page, a byte from
// 80 to 9F that glibc leaves without a character is Windows' C1 control.
struct GlibcDifferences {
  std::span<const PrivateUseBlock> privateUse;
  std::span<const SingleByteCharacter> extraBytes;
  std::span<const PreferredCode> preferredCodes;
  // Windows gives each single byte that is no character a placeholder in
  // the private use area, from this one on in the order of the bytes (0:
  // none). Decoding refuses such a byte all the same, but encoding turns
  // its placeholder back into it.
  char32_t firstPlaceholder = 0;
};

struct CodePageRow {
  unsigned number;
  // As bytesettext --list-code-pages, the manual page and README.txt name
  // it, and as the page's chooser does.
  std::string_view name;
  std::string_view chineseName;
  CodePageKind kind;
  // The most bytes one character takes.
  unsigned maxBytes;
  // Whether ０ to ９ are A3 B0 to A3 B9, as in 936: decode --code-page then
  // reads full-width digits in a byte-set text as the window does on a
  // system of this code page (the core reads those bytes as digits).
  bool fullWidthDigits;
  // Double byte: the bytes that begin a character of two.
  std::span<const ByteRange> leadBytes;
  // Single and double byte: glibc's iconv's name of it, and where its table
  // differs from Windows'.
  const char* iconvName;
  GlibcDifferences glibc;
};

// Every row, in the order of the numbers.
std::span<const CodePageRow> CodePageRows();

// The row of `number`, or nullptr for a code page not taken.
const CodePageRow* FindCodePageRow(unsigned number);

inline constexpr unsigned kGb18030CodePage = 54936;
inline constexpr unsigned kUtf8CodePage = 65001;

}  // namespace plimsett::encodings
