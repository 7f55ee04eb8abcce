// The path each file call of bytesettext.exe hands to the system, for
// names of any length. Wine takes paths of any length as they are, so
// running the program cannot show that a long one would fail on Windows:
// this checks the very names the calls get.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/system/system_path.h"

namespace plimsett::cli {
namespace {

std::wstring CurrentFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  if (!folder.ends_with(L'\\')) folder += L'\\';
  return folder;
}

// One folder name long enough to take any path with it past the limit.
const std::string kLong(250, 'l');
const std::wstring kWideLong(250, L'l');

TEST(SystemPath, LongNamesGoInTheirFullLongForm) {
  const std::wstring here = CurrentFolder();  // "C:\...\"
  ASSERT_EQ(here[1], L':');
  const std::string drive = Narrow(here.substr(0, 2));
  const std::wstring verbatim = L"\\\\?\\";
  const struct {
    const char* what;
    std::string path;
    std::wstring handed;
  } kCases[] = {
      {"relative", kLong + "\\f.txt", verbatim + here + kWideLong + L"\\f.txt"},
      {"dot parts", ".\\" + kLong + "\\.\\f.txt", verbatim + here + kWideLong + L"\\f.txt"},
      {"dot-dot parts", kLong + "\\sub\\..\\f.txt", verbatim + here + kWideLong + L"\\f.txt"},
      {"forward slashes", kLong + "/sub/f.txt", verbatim + here + kWideLong + L"\\sub\\f.txt"},
      {"drive-relative", drive + kLong + "\\f.txt", verbatim + here + kWideLong + L"\\f.txt"},
      // A drive without a current folder of its own starts from its root.
      {"relative to another drive", "Q:" + kLong + "\\f.txt",
       L"\\\\?\\Q:\\" + kWideLong + L"\\f.txt"},
      {"from the drive's root", "\\" + kLong + "\\f.txt",
       verbatim + here.substr(0, 3) + kWideLong + L"\\f.txt"},
      {"absolute", drive + "\\" + kLong + "\\x\\..\\f.txt",
       verbatim + here.substr(0, 3) + kWideLong + L"\\f.txt"},
      {"UNC", "\\\\server\\share\\" + kLong + "\\f.txt",
       L"\\\\?\\UNC\\server\\share\\" + kWideLong + L"\\f.txt"},
      {"UNC with forward slashes and dot-dot", "//server/share/" + kLong + "/x/../f.txt",
       L"\\\\?\\UNC\\server\\share\\" + kWideLong + L"\\f.txt"},
      {"Korean and an emoji", kLong + "\\\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\xF0\x9F\x98\x80.txt",
       verbatim + here + kWideLong + L"\\\xD55C\xAD6D\xC5B4\xD83D\xDE00.txt"},
      {"already in the long form, dot-dot and all", "\\\\?\\C:\\" + kLong + "\\..\\f.txt",
       L"\\\\?\\C:\\" + kWideLong + L"\\..\\f.txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Narrow(SystemPath(c.path)), Narrow(c.handed));
  }
}

// Short names go as written: the system reads them as it reads any other
// program's (trailing dots, devices and all).
TEST(SystemPath, ShortNamesAndDevicesGoAsWritten) {
  const std::vector<std::string> kPaths = {
      "f.txt",
      "..\\f.txt",
      "C:f.txt",
      "C:\\dir\\..\\f.txt",
      "dir/f.txt",
      "\\\\server\\share\\f.txt",
      "\xE4\xB8\xAD\xE6\x96\x87.txt",
      "NUL",
      "con",
      "COM1",
      "\\\\.\\pipe\\" + kLong,
      "\\\\.\\NUL",
      "",
  };
  for (const std::string& path : kPaths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Narrow(SystemPath(path)), path);
  }
}

// The limit: a full path of MAX_PATH - 13 characters goes as written, one
// more takes the long form (CreateDirectoryW takes no more than that).
TEST(SystemPath, TheLongFormBeginsWhereTheShortestLimitEnds) {
  const std::wstring here = CurrentFolder();
  const std::size_t room = MAX_PATH - 13 - here.size();
  const std::string last(room, 'n');
  EXPECT_EQ(Narrow(SystemPath(last)), last);
  EXPECT_EQ(Narrow(SystemPath(last + "n")), Narrow(L"\\\\?\\" + here) + last + "n");
}

// A stream of a file named by one letter is the file's, not a file on
// that drive: "a" + ":Zone.Identifier" would name drive A:'s
// Zone.Identifier (https://learn.microsoft.com/windows/win32/fileio/naming-a-file).
TEST(SystemPath, StreamsAreNamedFromTheFullPath) {
  const std::wstring here = CurrentFolder();
  const struct {
    const char* path;
    std::wstring stream;
    std::wstring handed;
  } kCases[] = {
      {"a", L":Zone.Identifier", L"\\\\?\\" + here + L"a:Zone.Identifier"},
      {"a", L"", L"\\\\?\\" + here + L"a"},
      {".\\b.txt", L":x", L"\\\\?\\" + here + L"b.txt:x"},
      {"\\\\server\\share\\f", L":x", L"\\\\?\\UNC\\server\\share\\f:x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Narrow(StreamPathOf(c.path, c.stream)), Narrow(c.handed));
  }
}

}  // namespace
}  // namespace plimsett::cli
