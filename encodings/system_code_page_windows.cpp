// The Windows builds' code pages: Windows' own conversions, strict. A byte
// sequence that is no character fails MultiByteToWideChar with
// MB_ERR_INVALID_CHARS; a character without a form is caught by
// WideCharToMultiByte without best fit, which then reports that it put in
// the default character. A failed stretch is walked character by character
// to find the first culprit.
#include <windows.h>

#include <string>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

struct SystemCodePage::Tables {
  UINT number = 0;
  std::vector<wchar_t> wide;  // the stretch at hand in UTF-16
};

namespace {

[[noreturn]] void FailUnexpectedly(UINT number, const char* doing) {
  throw CodePageUnavailable(CodePageUnavailable::Reason::kNotOnThisSystem,
                            std::string("Windows could not ") + doing + " code page " +
                                std::to_string(number) + " (error " +
                                std::to_string(GetLastError()) + ")");
}

int Size(std::size_t size) { return static_cast<int>(size); }

// Whether `bytes`, whole characters of code page `number`, convert.
bool IsCharacter(UINT number, const char* bytes, int size) {
  wchar_t wide[4];
  return MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, bytes, size, wide, 4) > 0;
}

// Whether the UTF-16 of one character has a form in code page `number`.
bool HasForm(UINT number, const wchar_t* wide, int size) {
  char bytes[8];
  BOOL usedDefault = FALSE;
  return WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide, size, bytes, sizeof bytes, nullptr,
                             &usedDefault) > 0 &&
         !usedDefault;
}

}  // namespace

SystemCodePage::SystemCodePage(unsigned number) : tables_(std::make_unique<Tables>()) {
  if (!IsValidCodePage(number)) {
    throw CodePageUnavailable(
        CodePageUnavailable::Reason::kNotOnThisSystem,
        "code page " + std::to_string(number) + " is not installed on this system");
  }
  tables_->number = number;
  for (unsigned byte = 0; byte < 256; ++byte) {
    leadBytes_[byte] = IsDBCSLeadByteEx(number, static_cast<BYTE>(byte)) != FALSE;
  }
}

SystemCodePage::~SystemCodePage() = default;

Converted SystemCodePage::ToUtf8(std::string_view bytes, char* out) {
  if (bytes.empty()) return {};
  Tables& tables = *tables_;
  // One UTF-16 unit for each byte at the most: a double-byte character
  // gives one or two.
  tables.wide.resize(bytes.size());
  const int wideSize =
      MultiByteToWideChar(tables.number, MB_ERR_INVALID_CHARS, bytes.data(), Size(bytes.size()),
                          tables.wide.data(), Size(bytes.size()));
  if (wideSize == 0) {
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) FailUnexpectedly(tables.number, "read");
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
      if (!IsCharacter(tables.number, bytes.data() + i, Size(length))) return {0, i};
      i += length;
    }
    FailUnexpectedly(tables.number, "read");
  }
  const int written = WideCharToMultiByte(CP_UTF8, 0, tables.wide.data(), wideSize, out,
                                          Size(3 * bytes.size()), nullptr, nullptr);
  if (written == 0) FailUnexpectedly(tables.number, "read");
  return {static_cast<std::size_t>(written), kNothingRefused};
}

Converted SystemCodePage::FromUtf8(std::string_view text, char* out) {
  if (text.empty()) return {};
  Tables& tables = *tables_;
  tables.wide.resize(text.size());
  const int wideSize =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), Size(text.size()),
                          tables.wide.data(), Size(text.size()));
  if (wideSize == 0) FailUnexpectedly(tables.number, "convert UTF-8 for");
  BOOL usedDefault = FALSE;
  const int written = WideCharToMultiByte(tables.number, WC_NO_BEST_FIT_CHARS, tables.wide.data(),
                                          wideSize, out, Size(text.size()), nullptr, &usedDefault);
  if (written > 0 && !usedDefault) return {static_cast<std::size_t>(written), kNothingRefused};
  // Walk the stretch in step: a character of one to three UTF-8 bytes is
  // one UTF-16 unit, one of four bytes is two.
  std::size_t wideAt = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
    const int units = length == 4 ? 2 : 1;
    if (!HasForm(tables.number, tables.wide.data() + wideAt, units)) return {0, i};
    i += length;
    wideAt += static_cast<std::size_t>(units);
  }
  FailUnexpectedly(tables.number, "write");
}

}  // namespace plimsett::encodings
