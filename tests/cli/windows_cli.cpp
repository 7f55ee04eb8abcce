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

std::string g_program;

void Redirect(int fd, int to) {
  ASSERT_GE(fd, 0);
  _dup2(fd, to);
  _close(fd);
}

}  // namespace

const std::string& ProgramUnderTest() { return g_program; }

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line = "\"" + g_program + "\"";
  for (const std::string& argument : arguments) line += " \"" + argument + "\"";
  return line;
}

void WindowsCliTest::SetUp() {
  dir_ = std::filesystem::temp_directory_path() / ("bytesettext-cli-" + std::to_string(_getpid()));
  // A process of an earlier run may have had the same number.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  std::filesystem::create_directories(dir_);
}

void WindowsCliTest::TearDown() {
  // Read-only files would stay behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  std::filesystem::remove_all(dir_);
}

// Names are joined as bytes: they are in the ANSI code page, as the
// program takes them, which std::filesystem would convert otherwise.
std::string WindowsCliTest::PathOf(const std::string& name) const {
  return dir_.string() + "\\" + name;
}

void WindowsCliTest::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(PathOf(name), std::ios::binary) << bytes;
}

std::string WindowsCliTest::Read(const std::string& name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> WindowsCliTest::Names() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(PathOf("*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

int WindowsCliTest::Run(const std::vector<std::string>& arguments, const Streams& streams) const {
  std::vector<std::string> quoted{"\"" + g_program + "\""};
  for (const std::string& argument : arguments) quoted.push_back("\"" + argument + "\"");
  std::vector<const char*> argv;
  for (const std::string& word : quoted) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  std::fflush(stdout);
  std::fflush(stderr);
  const int saved[3] = {_dup(0), _dup(1), _dup(2)};
  if (!streams.in.empty()) Redirect(_open(PathOf(streams.in).c_str(), _O_RDONLY | _O_TEXT), 0);
  const int outMode = streams.appendOut ? _O_APPEND : _O_TRUNC;
  if (!streams.out.empty()) {
    Redirect(_open(PathOf(streams.out).c_str(), _O_WRONLY | _O_CREAT | outMode | _O_TEXT,
                   _S_IREAD | _S_IWRITE),
             1);
  }
  if (!streams.err.empty()) {
    Redirect(_open(PathOf(streams.err).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT,
                   _S_IREAD | _S_IWRITE),
             2);
  }
  const intptr_t status = _spawnv(_P_WAIT, g_program.c_str(), argv.data());
  for (int fd = 0; fd < 3; ++fd) Redirect(saved[fd], fd);
  return static_cast<int>(status);
}

}  // namespace plimsett::cli_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [gtest options] PATH-OF-bytesettext.exe\n", argv[0]);
    return 2;
  }
  plimsett::cli_test::g_program = argv[1];
  return RUN_ALL_TESTS();
}
