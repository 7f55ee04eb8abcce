// bytesettext.exe and the names a Windows user has: any character, whether
// the ANSI code page (936 in the test session) has it or not, and paths
// longer than the 260 characters of the old calls.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

const std::string kText = "a\xD6\xD0";  // "a中" in code page 936
const std::string kByteSetText = "97,214,208";

class WindowsNames : public WindowsCliTest {
 protected:
  // Converts `input` (in the test's folder) to `output` every way: by
  // name, to a new OUT and over an old one; in place; from standard input.
  void ConvertEveryWay(const std::string& input, const std::string& output) {
    Write(input, kText);
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(exists ? "OUT replaced" : "OUT new");
      ASSERT_EQ(Run({"encode", PathOf(input), "-o", PathOf(output)}, Streams{{}, {}, "err"}), 0)
          << Read("err");
      EXPECT_EQ(Read(output), kByteSetText);
    }
    ASSERT_EQ(Run({"decode", PathOf(output), "-o", PathOf(output)}, Streams{{}, {}, "err"}), 0)
        << Read("err");
    EXPECT_EQ(Read(output), kText);
    Write(output, "old");
    ASSERT_EQ(Run({"encode", "-", "-o", PathOf(output)}, Streams{input, {}, "err"}), 0)
        << Read("err");
    EXPECT_EQ(Read(output), kByteSetText);
  }
};

// Korean and emoji are outside code page 936, Thai too; "中文" is in it.
struct NamedFiles {
  const char* what;
  std::string folder;  // made first, empty for the test's own folder
  std::string input;
  std::string output;
};

const NamedFiles kNamedFiles[] = {
    {"Korean", "", "한국어.txt", "출력.txt"},
    {"an emoji", "", "emoji😀.txt", "결과😀.txt"},
    {"Chinese in, Korean out", "", "中文.txt", "출력.txt"},
    {"a folder named outside the code page", "폴더 ก", "입력.txt", "출력.txt"},
};

// Whether `text` holds a character that the ANSI code page has no form for.
bool OutsideTheAnsiCodePage(const std::string& text) {
  const std::wstring wide = WideOf(text);
  BOOL defaulted = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      nullptr, 0, nullptr, &defaulted);
  return defaulted != FALSE;
}

std::string In(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "\\" + name;
}

TEST_F(WindowsNames, FilesNamedOutsideTheAnsiCodePage) {
  for (const NamedFiles& files : kNamedFiles) {
    SCOPED_TRACE(files.what);
    ASSERT_TRUE(OutsideTheAnsiCodePage(files.folder + files.input + files.output));
    std::filesystem::remove_all(PathOf(""));
    std::filesystem::create_directories(WideOf(PathOf(In(files.folder, ""))));
    ConvertEveryWay(In(files.folder, files.input), In(files.folder, files.output));
    std::vector<std::string> expected = {files.input, files.output};
    if (files.folder.empty()) expected.push_back("err");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(files.folder), expected);
  }
}

// Redirected, standard error carries UTF-8, whatever the code pages: the
// name in the message is the name as it is.
TEST_F(WindowsNames, AMissingFileIsNamedAsItIs) {
  const std::string name = "없는 파일😀.txt";
  ASSERT_TRUE(OutsideTheAnsiCodePage(name));
  EXPECT_EQ(Run({"encode", PathOf(name), "-o", PathOf("out")}, Streams{{}, {}, "err"}), 1);
  EXPECT_NE(Read("err").find("cannot open '" + PathOf(name) + "'"), std::string::npos)
      << Read("err");
  EXPECT_EQ(Names(), (std::vector<std::string>{"err"}));

  EXPECT_EQ(Run({"encode", "-o", PathOf("없는 폴더\\" + name)}, Streams{"err", {}, "err2"}), 1);
  EXPECT_NE(Read("err2").find("'" + PathOf("없는 폴더\\" + name) + "'"), std::string::npos)
      << Read("err2");
}

// --help redirected is UTF-8 too.
TEST_F(WindowsNames, RedirectedHelpIsUtf8) {
  ASSERT_EQ(Run({"--help"}, Streams{{}, "out", "err"}), 0) << Read("err");
  EXPECT_NE(Read("out").find("$ printf '中文abc' | bytesettext encode --code-page 936"),
            std::string::npos)
      << Read("out");
}

// Three folders of over a hundred characters each: every path here is
// longer than MAX_PATH, given whole or relative to the working folder.
TEST_F(WindowsNames, PathsLongerThanTheOldLimit) {
  const std::string deep = "첫째 폴더 " + std::string(100, 'a') + "\\둘째 " +
                           std::string(100, 'b') + "\\셋째😀 " + std::string(100, 'c');
  ASSERT_TRUE(std::filesystem::create_directories(WideOf(PathOf(deep))));
  const std::string input = deep + "\\입력.txt";
  const std::string output = deep + "\\출력.txt";
  ASSERT_GT(WideOf(PathOf(input)).size(), std::size_t{MAX_PATH});
  ConvertEveryWay(input, output);

  // Relative names, from the test's folder, which the program inherits.
  Write(output, "old");
  std::vector<wchar_t> saved(GetCurrentDirectoryW(0, nullptr));
  GetCurrentDirectoryW(static_cast<DWORD>(saved.size()), saved.data());
  ASSERT_TRUE(SetCurrentDirectoryW(WideOf(PathOf("")).c_str()));
  const int relative = Run({"encode", input, "-o", output}, Streams{{}, {}, "err"});
  SetCurrentDirectoryW(saved.data());
  ASSERT_EQ(relative, 0) << Read("err");
  EXPECT_EQ(Read(output), kByteSetText);

  EXPECT_EQ(Names(deep), (std::vector<std::string>{"입력.txt", "출력.txt"}));
}

}  // namespace
}  // namespace plimsett::cli_test
