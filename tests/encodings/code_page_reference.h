// A real code page's tables as this build's system converts it, read one
// character at a time, and conversions written byte by byte on them: the
// reference that the flat tables' paths (vector and scalar) are checked
// against, on the double-byte code pages whose tables they are built for.
// It shares no code with those paths, not even their UTF-8 helpers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/flat_code_page.h"

namespace plimsett::encodings::reference {

// The double-byte code pages of the table (code_pages.h).
std::vector<unsigned> DoubleByteCodePages();

struct CodePageTables {
  unsigned number = 0;
  std::array<bool, 256> lead{};
  // By code (a byte, or lead byte * 256 + second byte): the character, or
  // FlatCodePage::kNoCharacter.
  std::vector<char16_t> character;
  // By character: the code, or FlatCodePage::kNoForm.
  std::vector<std::uint16_t> form;
  // What texts are made of: non-ASCII codes that are characters, sorted,
  // and characters that have a form of one byte or of two.
  std::vector<std::uint16_t> codes;
  std::vector<char16_t> formed;
};

// Throws what SystemCodePage throws where the system cannot convert it.
CodePageTables ReadCodePage(unsigned number);

// A FlatCodePage filled from the tables, as the native build fills its own.
FlatCodePage FlatOf(const CodePageTables& tables);

// `bytes` (whole characters) to UTF-8, and well-formed UTF-8 to the code
// page, one character after the other, appended to `out`. On a refusal,
// `out` holds what came before it; the result says where it is, as
// FlatCodePage's does.
Converted ToUtf8(const CodePageTables& tables, std::string_view bytes, std::string& out);
Converted FromUtf8(const CodePageTables& tables, std::string_view text, std::string& out);

// The UTF-8 of a character of the Basic Multilingual Plane.
std::string Utf8Of(char16_t character);

}  // namespace plimsett::encodings::reference
