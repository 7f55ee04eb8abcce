// What is typed at a Windows console, read as UTF-16, in the code page
// bytesettext reads: the system's ANSI code page, or UTF-8 with
// --code-page. Every system's ANSI code page is fed in by number, as the
// program has it from GetACP(); 65001 (the setting "Beta: Use Unicode
// UTF-8 for worldwide language support", which Wine cannot be set to) by a
// conversion that refuses what Microsoft documents as refused.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/failure.h"
#include "cli/system/system_answers.h"

namespace plimsett::cli {
namespace {

// WideCharToMultiByte on a system whose ANSI code page is `ansiCodePage`,
// with the parameters its page documents
// (https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte):
// CP_ACP is "the system default Windows ANSI code page"; for 65001
// "dwFlags must be set to either 0 or WC_ERR_INVALID_CHARS. Otherwise, the
// function fails with ERROR_INVALID_FLAGS", and lpDefaultChar and
// lpUsedDefaultChar must be NULL for CP_UTF8, or "the function fails with
// ERROR_INVALID_PARAMETER". Wine checks neither. A call that passes these
// converts as Wine converts that code page's number.
WideToMultiByte DocumentedConversion(unsigned ansiCodePage) {
  return [ansiCodePage](unsigned codePage, unsigned long flags, const wchar_t* text, int length,
                        char* bytes, int size, const char* defaultChar, int* usedDefault) {
    if (codePage == CP_ACP) codePage = ansiCodePage;
    if (codePage == CP_UTF8 && flags != 0 && flags != WC_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return WideCharToMultiByte(codePage, flags, text, length, bytes, size, defaultChar,
                               usedDefault);
  };
}

// A console and the program's reading of it: what it reads in, and the
// system's ANSI code page.
struct Reading {
  TextCodePage codePage;
  unsigned ansiCodePage;
};
constexpr Reading kUtf8Ansi{TextCodePage::kAnsi, CP_UTF8};
constexpr Reading k1252{TextCodePage::kAnsi, 1252};
constexpr Reading k936{TextCodePage::kAnsi, 936};
constexpr Reading kCodePageOption{TextCodePage::kUtf8, 936};  // --code-page N

// What the reads convert to, taken `takes` bytes at a time; `ended` says
// whether Ctrl+Z ended them.
std::string Typed(Reading reading, const std::vector<std::wstring>& reads, bool* ended = nullptr,
                  std::size_t takes = 1) {
  TypedText typed(reading.codePage, reading.ansiCodePage, "standard input",
                  DocumentedConversion(reading.ansiCodePage));
  std::string text;
  bool more = true;
  for (const std::wstring& read : reads) {
    if (!more) break;
    more = typed.Add(read);
    char buffer[64];
    while (!typed.empty()) text.append(buffer, typed.Take(buffer, takes));
  }
  if (ended != nullptr) *ended = !more;
  return text;
}

// What ReadConsoleW gives is turned into the code page the program reads,
// whatever the console's input code page: "é" typed is 233 in 1252, not
// 130 as in the console's 850; on a system whose ANSI code page is UTF-8,
// its UTF-8. Ctrl+Z at the start of a read ends the input
// (https://learn.microsoft.com/windows/console/readconsole).
TEST(TypedText, InTheProgramsCodePage) {
  EXPECT_EQ(Typed(kCodePageOption, {L"\x00E9\r\n"}), "\xC3\xA9\r\n");
  EXPECT_EQ(Typed(k1252, {L"\x00E9"}), "\xE9");
  EXPECT_EQ(Typed(k936, {L"\x4E2D\x6587"}), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Typed(kUtf8Ansi, {L"\x00E9\x4E2D\r\n"}), "\xC3\xA9\xE4\xB8\xAD\r\n");
  // A pair cut by the end of a read, taken a byte at a time.
  for (const Reading utf8 : {kCodePageOption, kUtf8Ansi}) {
    EXPECT_EQ(Typed(utf8, {L"a\xD83D", L"\xDE00z"}), "a\xF0\x9F\x98\x80z");
  }
  bool ended = false;
  EXPECT_EQ(Typed(kUtf8Ansi, {L"abc\r\n", L"\x1A\r\n", L"more"}, &ended), "abc\r\n");
  EXPECT_TRUE(ended);
  EXPECT_EQ(Typed(kCodePageOption, {L"a\x1A\r\n"}, &ended), "a\x1A\r\n");
  EXPECT_FALSE(ended);
}

// A typed character the code page has no form for is refused, as a file's
// would be, naming it and where it is among the converted bytes: never
// "?" nor a look-alike (best fit gives "A" for U+0100, "Ā", in 1252).
// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS says so through
// lpUsedDefaultChar; in UTF-8, which has a form for every character, a
// surrogate without its pair fails WC_ERR_INVALID_CHARS with
// ERROR_NO_UNICODE_TRANSLATION, where without the flag it would become
// U+FFFD (the page above). A "?" typed is a character like any other.
TEST(TypedText, ACharacterWithoutFormIsRefused) {
  const struct {
    const char* what;
    Reading reading;
    std::vector<std::wstring> reads;
    const char* named;  // in the message; none where it converts
  } kCases[] = {
      {"1252: a best fit look-alike", k1252, {L"ab\x0100"}, "U+0100, typed at offset 2,"},
      {"1252: no form at all", k1252, {L"a\r\n", L"\x4E2D"}, "U+4E2D, typed at offset 3,"},
      {"936: Thai", k936, {L"\x4E2D\x0E01"}, "U+0E01, typed at offset 2,"},
      {"936: beyond the BMP", k936, {L"a\xD83D", L"\xDE00"}, "U+1F600, typed at offset 1,"},
      {"1252: a question mark typed", k1252, {L"?\x00E9"}, nullptr},
      {"UTF-8 takes every character", kCodePageOption, {L"\x0E01\x0100"}, nullptr},
      {"65001 takes every character", kUtf8Ansi, {L"\x0E01\x0100"}, nullptr},
      {"65001: a low surrogate alone",
       kUtf8Ansi,
       {L"\x00E9", L"\xDC00z"},
       "U+DC00, typed at offset 2,"},
      {"UTF-8: a high surrogate alone",
       kCodePageOption,
       {L"a\xD83Dz"},
       "U+D83D, typed at offset 1,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const unsigned codePage =
        c.reading.codePage == TextCodePage::kUtf8 ? CP_UTF8 : c.reading.ansiCodePage;
    if (c.named == nullptr) {
      EXPECT_NO_THROW(Typed(c.reading, c.reads));
      continue;
    }
    try {
      Typed(c.reading, c.reads);
      ADD_FAILURE() << "converted";
    } catch (const Failure& refusal) {
      EXPECT_EQ(refusal.status(), kExitRefused);
      EXPECT_NE(std::string(refusal.what()).find(c.named), std::string::npos) << refusal.what();
      EXPECT_NE(std::string(refusal.what()).find("code page " + std::to_string(codePage)),
                std::string::npos)
          << refusal.what();
    }
  }
}

// WideCharToMultiByte "returns 0 if it does not succeed" (the page above):
// a failure stops the run with exit status 1, naming the call and the
// error, and never passes for a read that brought nothing.
TEST(TypedText, AConversionThatFailsIsNamed) {
  TypedText typed(TextCodePage::kAnsi, 1252, "'CON'",
                  [](unsigned, unsigned long, const wchar_t*, int, char*, int, const char*, int*) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
                  });
  try {
    typed.Add(L"abc\r\n");
    ADD_FAILURE() << "converted";
  } catch (const Failure& failure) {
    const std::string message = failure.what();
    EXPECT_EQ(failure.status(), kExitInputOutput);
    EXPECT_TRUE(message.starts_with("cannot read 'CON': ")) << message;
    EXPECT_NE(message.find("WideCharToMultiByte"), std::string::npos) << message;
    EXPECT_NE(message.find(DescribeError({ERROR_INVALID_PARAMETER})), std::string::npos) << message;
  }
  EXPECT_TRUE(typed.empty());
}

}  // namespace
}  // namespace plimsett::cli
