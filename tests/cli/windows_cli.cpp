/*
 * Supports a Windows test program that runs bytesettext.exe. main keeps the absolute program path
 * for every test. SetUp gives each test a folder named by the process number and TearDown removes
 * it through the long path form. Run swaps descriptors 0 to 2 for files in that folder, waits for
 * the program to end and then puts them back. Names meet the system as UTF-16 converted from
 * UTF-8.
 */
#include "tests/cli/windows_cli.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

namespace plimsett::cli_test {

namespace {

// Empty until main sets it, which happens before any test runs.
std::string g_program;

// The file is duplicated onto `to` and then its own descriptor is closed. A failed open stops at
// the assertion and leaves `to` as it was.
void Redirect(int fd, int to) {
  ASSERT_GE(fd, 0);
  _dup2(fd, to);
  _close(fd);
}

}  // namespace

const std::string& ProgramUnderTest() { return g_program; }

// UTF-8 never needs more UTF-16 units than it has bytes: "中" is 3 bytes and 1 unit. That makes
// `size` room enough. A failed conversion returns 0, which leaves the string empty.
std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size)));
  return wide;
}

// One UTF-16 unit becomes at most 3 bytes, and a surrogate pair's 2 units become 4, so 3 bytes per
// unit always fit.
std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  std::string utf8(static_cast<std::size_t>(size) * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), size * 3, nullptr, nullptr)));
  return utf8;
}

HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(WideOf(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL WINAPI IgnoreCtrlCAndBreak(DWORD event) {
  // TRUE marks the event as handled, so the default handler, which ends the process, does not run.
  // Any other event goes on to the next handler.
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line = "\"" + g_program + "\"";
  for (const std::string& argument : arguments) line += " \"" + argument + "\"";
  return line;
}

void WindowsCliTest::SetUp() {
  dir_ = std::filesystem::temp_directory_path() / ("bytesettext-cli-" + std::to_string(_getpid()));
  // A process of an earlier run may have had the same number.
  std::error_code ignored;
  // The folder is removed first so no files from an earlier run are left in it.
  std::filesystem::remove_all(dir_, ignored);
  std::filesystem::create_directories(dir_);
}

namespace {

// Removes `path` and everything in it, read-only files too, whatever the
// length of the paths (the C runtime's folder listing, which
// std::filesystem uses, stops at MAX_PATH).
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Skipping these keeps the recursion from entering the folder itself or its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring inside = path + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(inside);
      } else {
        // A read-only file cannot be deleted until this attribute is cleared.
        SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(inside.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // This works only once everything inside is gone.
  RemoveDirectoryW(path.c_str());
}

}  // namespace

// The prefix lets the Find and Delete calls take paths past MAX_PATH. It needs an absolute path,
// which temp_directory_path gives.
void WindowsCliTest::TearDown() { RemoveTree(L"\\\\?\\" + dir_.wstring()); }

std::string WindowsCliTest::PathOf(const std::string& name) const {
  return Utf8Of(dir_.wstring()) + "\\" + name;
}

void WindowsCliTest::Write(const std::string& name, const std::string& bytes) const {
  // The path is built from UTF-16, so names outside the ANSI code page still open the right file.
  std::ofstream(std::filesystem::path(WideOf(PathOf(name))), std::ios::binary) << bytes;
}

std::string WindowsCliTest::Read(const std::string& name) const {
  std::ifstream file(std::filesystem::path(WideOf(PathOf(name))), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> WindowsCliTest::Names(const std::string& folder) const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  // An empty `folder` lists the test's folder itself.
  const std::string pattern = folder.empty() ? "*" : folder + "\\*";
  const HANDLE search = FindFirstFileW(WideOf(PathOf(pattern)).c_str(), &found);
  // A folder that is missing or has nothing in it gives an empty list.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8Of(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

int WindowsCliTest::Run(const std::vector<std::string>& arguments, const Streams& streams) const {
  // _wspawnv joins these with spaces into one command line, so the quotes keep an argument that
  // contains spaces whole.
  std::vector<std::wstring> quoted{WideOf("\"" + g_program + "\"")};
  for (const std::string& argument : arguments) quoted.push_back(WideOf("\"" + argument + "\""));
  std::vector<const wchar_t*> argv;
  for (const std::wstring& word : quoted) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  const auto open = [&](const std::string& name, int flags) {
    return _wopen(WideOf(PathOf(name)).c_str(), flags, _S_IREAD | _S_IWRITE);
  };

  // Output the test has buffered is written now, so none of it lands in the child's files.
  std::fflush(stdout);
  std::fflush(stderr);
  // The copies let the test's own streams be put back after the run.
  const int saved[3] = {_dup(0), _dup(1), _dup(2)};
  if (!streams.in.empty()) Redirect(open(streams.in, _O_RDONLY | _O_TEXT), 0);
  const int outMode = streams.appendOut ? _O_APPEND : _O_TRUNC;
  if (!streams.out.empty())
    Redirect(open(streams.out, _O_WRONLY | _O_CREAT | outMode | _O_TEXT), 1);
  if (!streams.err.empty())
    Redirect(open(streams.err, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT), 2);
  // _P_WAIT blocks until the child ends and returns its exit code. The child inherits descriptors
  // 0 to 2 as redirected above.
  const intptr_t status = _wspawnv(_P_WAIT, WideOf(g_program).c_str(), argv.data());
  // Each saved copy goes back onto its stream and is closed.
  for (int fd = 0; fd < 3; ++fd) Redirect(saved[fd], fd);
  return static_cast<int>(status);
}

}  // namespace plimsett::cli_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has removed gtest's own flags, so exactly the program path must be left.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [gtest options] PATH-OF-bytesettext.exe\n", argv[0]);
    return 2;
  }
  // Whole, for tests that change the working folder.
  plimsett::cli_test::g_program =
      plimsett::cli_test::Utf8Of(std::filesystem::absolute(argv[1]).wstring());
  return RUN_ALL_TESTS();
}
