// The Windows builds' code pages: Windows' own conversions, strict. A byte
// sequence that is no character fails MultiByteToWideChar with
// MB_ERR_INVALID_CHARS; a character without a form is caught by
// WideCharToMultiByte without best fit, which then reports that it put in
// the default character. A failed stretch is walked character by character
// to find the first culprit, and what comes before it is converted again.
// Runs of ASCII, which every code page here keeps
// as they are, are copied a vector at a time; Windows converts what lies
// between them.
#include <windows.h>

#include <string>
#include <vector>

#include "encodings/ascii_runs.h"
#include "encodings/code_page.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

struct SystemCodePage::Tables {
  UINT number = 0;
  std::vector<wchar_t> wide;  // the stretch at hand in UTF-16

  Converted ToUtf8(const SystemCodePage& page, std::string_view bytes, char* out);
  Converted FromUtf8(std::string_view text, char* out);
};

namespace {

[[noreturn]] void FailUnexpectedly(UINT number, const char* doing) {
  throw CodePageUnavailable(CodePageUnavailable::Reason::kNotOnThisSystem,
                            std::string("Windows could not ") + doing + " code page " +
                                std::to_string(number) + " (error " +
                                std::to_string(GetLastError()) + ")");
}

int Size(std::size_t size) { return static_cast<int>(size); }

// A run of ASCII this long or longer is copied; a shorter one is left in
// the stretch around it, as a call to Windows costs more than a few bytes.
constexpr std::size_t kAsciiRunWorthCopying = 32;

// Converts `in` by turns: each run of ASCII worth it copied as it is, each
// stretch between such runs by `convert(stretch, out)`. `length(p)` is the
// length of the character at `p`, so that no stretch ends inside one.
template <typename Length, typename Convert>
Converted ByAsciiRuns(std::string_view in, char* out, Length length, Convert convert) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = detail::CopyAsciiRun(p + i, n - i, o);
    i += run;
    o += run;
    std::size_t end = i;
    while (end < n) {
      if (end + kAsciiRunWorthCopying <= n && detail::AllAscii(p + end, kAsciiRunWorthCopying))
        break;
      end += p[end] < 0x80 ? 1 : length(p + end);
    }
    if (end == i) continue;
    const Converted converted = convert(in.substr(i, end - i), o);
    if (converted.refusedAt != kNothingRefused) {
      return {static_cast<std::size_t>(o - out) + converted.written, i + converted.refusedAt};
    }
    o += converted.written;
    i = end;
  }
  return {static_cast<std::size_t>(o - out), kNothingRefused};
}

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

SystemCodePage::SystemCodePage(const CodePageRow& row) : tables_(std::make_unique<Tables>()) {
  const unsigned number = row.number;
  if (!IsValidCodePage(number)) {
    throw CodePageUnavailable(
        CodePageUnavailable::Reason::kNotOnThisSystem,
        "code page " + std::to_string(number) + " is not installed on this system");
  }
  tables_->number = number;
  for (unsigned byte = 0; byte < 256; ++byte) {
    leadBytes_[byte] = IsDBCSLeadByteEx(number, static_cast<BYTE>(byte)) != FALSE;
  }
  // Whether ASCII stays as it is, asked of Windows itself both ways.
  char ascii[0x80];
  wchar_t wide[0x80];
  char back[0x80];
  for (unsigned byte = 0; byte < 0x80; ++byte) ascii[byte] = static_cast<char>(byte);
  bool same = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, ascii, 0x80, wide, 0x80) == 0x80 &&
              WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide, 0x80, back, 0x80, nullptr,
                                  nullptr) == 0x80;
  for (unsigned byte = 0; same && byte < 0x80; ++byte) {
    same = !leadBytes_[byte] && wide[byte] == byte && back[byte] == ascii[byte];
  }
  asciiAsItIs_ = same;
}

SystemCodePage::~SystemCodePage() = default;

Converted SystemCodePage::ToUtf8(std::string_view bytes, char* out) {
  Tables& tables = *tables_;
  if (!asciiAsItIs_) return tables.ToUtf8(*this, bytes, out);
  return ByAsciiRuns(
      bytes, out, [&](const unsigned char* p) { return IsLeadByte(*p) ? 2 : 1; },
      [&](std::string_view stretch, char* o) { return tables.ToUtf8(*this, stretch, o); });
}

Converted SystemCodePage::FromUtf8(std::string_view text, char* out) {
  Tables& tables = *tables_;
  if (!asciiAsItIs_) return tables.FromUtf8(text, out);
  return ByAsciiRuns(
      text, out, [](const unsigned char* p) { return Utf8Length(*p); },
      [&](std::string_view stretch, char* o) { return tables.FromUtf8(stretch, o); });
}

Converted SystemCodePage::Tables::ToUtf8(const SystemCodePage& page, std::string_view bytes,
                                         char* out) {
  if (bytes.empty()) return {};
  Tables& tables = *this;
  // One UTF-16 unit for each byte at the most: a double-byte character
  // gives one or two.
  tables.wide.resize(bytes.size());
  const int wideSize =
      MultiByteToWideChar(tables.number, MB_ERR_INVALID_CHARS, bytes.data(), Size(bytes.size()),
                          tables.wide.data(), Size(bytes.size()));
  if (wideSize == 0) {
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) FailUnexpectedly(tables.number, "read");
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = page.IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
      if (!IsCharacter(tables.number, bytes.data() + i, Size(length))) {
        return {ToUtf8(page, bytes.substr(0, i), out).written, i};  // what comes before it
      }
      i += length;
    }
    FailUnexpectedly(tables.number, "read");
  }
  const int written = WideCharToMultiByte(CP_UTF8, 0, tables.wide.data(), wideSize, out,
                                          Size(3 * bytes.size()), nullptr, nullptr);
  if (written == 0) FailUnexpectedly(tables.number, "read");
  return {static_cast<std::size_t>(written), kNothingRefused};
}

Converted SystemCodePage::Tables::FromUtf8(std::string_view text, char* out) {
  if (text.empty()) return {};
  Tables& tables = *this;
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
    if (!HasForm(tables.number, tables.wide.data() + wideAt, units)) {
      return {FromUtf8(text.substr(0, i), out).written, i};  // what comes before it
    }
    i += length;
    wideAt += static_cast<std::size_t>(units);
  }
  FailUnexpectedly(tables.number, "write");
}

}  // namespace plimsett::encodings
