// bytesettext.exe's output on Windows on the paths that used to lose a
// file or leave one behind: the input as the output, standard output onto
// the input, long names, a read-only output file, a zero byte for decode,
// and a run stopped from the console (its text, windows_console_test.cpp).
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

class WindowsOutput : public WindowsCliTest {};

std::string Repeated(const std::string& unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text += unit;
  return text;
}

// The input replaced by its own result: the input is read whole and closed
// before the result takes its place.
TEST_F(WindowsOutput, InputFileCanBeTheOutputFile) {
  const std::string text = Repeated("a\xD6\xD0", 100000);
  Write("file", text);
  ASSERT_EQ(Run({"encode", PathOf("file"), "-o", PathOf("file")}), 0);
  EXPECT_EQ(Read("file").substr(0, 20), "97,214,208,97,214,20");
  ASSERT_EQ(Run({"decode", PathOf("file"), "-o", PathOf("file")}), 0);
  EXPECT_TRUE(Read("file") == text) << Read("file").size() << " bytes";
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

// As standard input the file is also open in the program that started
// this one (here the test, as cmd.exe does for "<"), which does not let it
// be replaced: a clean failure, the file as it was and nothing left over.
TEST_F(WindowsOutput, StandardInputHeldOpenByTheShellIsNotReplaced) {
  Write("file", "abc");
  EXPECT_EQ(Run({"encode", "-o", PathOf("file")}, Streams{"file", {}, "err", false}), 1);
  EXPECT_EQ(Read("file"), "abc");
  EXPECT_NE(Read("err").find("open in another program"), std::string::npos) << Read("err");
  EXPECT_EQ(Names(), (std::vector<std::string>{"err", "file"}));
}

// `bytesettext encode F >> F`: the program would read back what it appends
// and grow F without end. It refuses before writing anything. A program
// that does not is stopped once F has doubled, or after 10 s.
TEST_F(WindowsOutput, StandardOutputOntoTheInputIsRefused) {
  for (const bool fromStandardInput : {false, true}) {
    SCOPED_TRACE(fromStandardInput ? "< F >> F" : "F >> F");
    const std::string input = Repeated("abc", 200000);
    Write("file", input);
    Inherited in(fromStandardInput ? OpenShared(PathOf("file"), GENERIC_READ, OPEN_EXISTING)
                                   : INVALID_HANDLE_VALUE);
    Inherited out(OpenShared(PathOf("file"), FILE_APPEND_DATA, OPEN_EXISTING));
    Inherited err(OpenShared(PathOf("err"), GENERIC_WRITE, CREATE_ALWAYS));
    std::vector<std::string> arguments = {"encode"};
    if (!fromStandardInput) arguments.push_back(PathOf("file"));
    Child child(arguments, 0, in.get(), out.get(), err.get());
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (child.Running() &&
           std::filesystem::file_size(WideOf(PathOf("file"))) < 2 * input.size() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(child.Wait(0), 1u);
    err.Close();
    child.End();
    ASSERT_EQ(std::filesystem::file_size(WideOf(PathOf("file"))), input.size());
    EXPECT_TRUE(Read("file") == input);
    EXPECT_NE(Read("err").find("same file"), std::string::npos) << Read("err");
    EXPECT_NE(Read("err").find("nothing was written"), std::string::npos) << Read("err");
  }
}

// Decode refuses a zero byte as encode does. Where nothing reached
// standard output, the message says so.
TEST_F(WindowsOutput, ZeroByteIsRefusedByBothCommands) {
  const struct {
    const char* command;
    std::string input;
    const char* offset;
  } kCases[] = {
      {"decode", std::string("9\0007", 3), "offset 1,"},
      {"encode", std::string("\0abc", 4), "offset 0,"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    Write("in", c.input);
    Write("out", "kept");
    EXPECT_EQ(Run({c.command, PathOf("in"), "-o", PathOf("out")}), 2);
    EXPECT_EQ(Read("out"), "kept");
    EXPECT_EQ(Run({c.command, PathOf("in")}, Streams{{}, "stdout", "err", false}), 2);
    EXPECT_EQ(Read("stdout"), "");
    EXPECT_NE(Read("err").find(c.offset), std::string::npos) << Read("err");
    EXPECT_NE(Read("err").find("nothing was written to standard output"), std::string::npos)
        << Read("err");
    EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in", "out", "stdout"}));
  }
}

// A read-only file is not replaced behind its owner's back.
TEST_F(WindowsOutput, ReadOnlyOutputFileIsRefused) {
  Write("out", "kept");
  ASSERT_TRUE(SetFileAttributesW(WideOf(PathOf("out")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Run({"encode", "-o", PathOf("out")}, Streams{"out", {}, "err", false}), 1);
  EXPECT_EQ(Read("out"), "kept");
  EXPECT_NE(Read("err").find("read-only"), std::string::npos) << Read("err");
  EXPECT_EQ(Names(), (std::vector<std::string>{"err", "out"}));
}

// Names as long as they can be: a path of MAX_PATH - 1 characters, which
// the C runtime's calls still take, and a name of double-byte characters
// as long as the file system under this test takes (Wine keeps it in UTF-8
// there, three bytes for "中"). The temporary file must fit as well.
TEST_F(WindowsOutput, LongestNamesAndPaths) {
  const std::size_t room = MAX_PATH - 1 - PathOf("").size();
  std::string chinese;
  for (int i = 0; i < 85; ++i) chinese += "中";
  for (const std::string& name : {std::string(room, 'n'), chinese}) {
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(std::to_string(name.size()) + " bytes, " + (exists ? "replaced" : "new"));
      std::filesystem::remove_all(PathOf(""));
      std::filesystem::create_directories(PathOf(""));
      if (exists) Write(name, "old");
      Write("in", "abc");
      ASSERT_EQ(Run({"encode", "-o", PathOf(name)}, Streams{"in", {}, "err", false}), 0)
          << Read("err");
      EXPECT_EQ(Read(name), "97,98,99");
      EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in", name}));
    }
  }
}

struct WindowSearch {
  DWORD process = 0;
  HWND window = nullptr;
};

BOOL CALLBACK FindVisibleWindowOfProcess(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<WindowSearch*>(search);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != wanted->process || !IsWindowVisible(window)) return TRUE;
  wanted->window = window;
  return FALSE;
}

// The window of the console that `child` was given of its own: that of the
// console's host process, which the child started.
HWND ConsoleWindowOf(const Child& child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    WindowSearch search;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
      if (entry.th32ParentProcessID == child.id()) search.process = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    EnumWindows(FindVisibleWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    if (search.window != nullptr) return search.window;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

struct ConsoleStop {
  const char* name;
  DWORD flags;                       // how the program is started
  void (*stop)(const Child& child);  // what the user does
  bool interrupted;                  // whether the exit code says "interrupted"
  bool underWine;                    // whether Wine can do it
  bool mayOutliveUnderWine;          // whether under Wine the program may live on
};

// Ctrl+C and Ctrl+Break reach every program of the console, as when the
// keys are pressed; the test ignores them itself.
const ConsoleStop kConsoleStops[] = {
    {"CtrlC", 0, [](const Child&) { EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)); }, true,
     true, false},
    // Wine 8 refuses to send CTRL_BREAK_EVENT (ERROR_INVALID_HANDLE), and
    // its console turns no Ctrl+Break key into one.
    {"CtrlBreak", 0,
     [](const Child&) { EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)); }, true, false,
     false},
    // The program's own console window is closed once it takes messages.
    // Windows tells the program (CTRL_CLOSE_EVENT) before it ends it; Wine
    // ends it at once, or now and then not at all, and calls no handler.
    // So under Wine this shows only that a program ended outright leaves
    // nothing (the deletion mark does that alone: a program without a
    // console handler passes too), not that the handler works.
    {"ConsoleClosedEndsItOutrightUnderWine", CREATE_NEW_CONSOLE,
     [](const Child& child) {
       const HWND console = ConsoleWindowOf(child);
       ASSERT_NE(console, nullptr);
       SendMessageTimeoutA(console, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
       PostMessageA(console, WM_CLOSE, 0, 0);
     },
     false, true, true},
};

void PrintTo(const ConsoleStop& stop, std::ostream* out) { *out << stop.name; }

class StoppedFromTheConsole : public WindowsCliTest,
                              public testing::WithParamInterface<ConsoleStop> {};

// A run of `encode -o out` that reads a pipe the test feeds: a first part
// of the input, then the stop from the console, then, slowly, as much more
// as it takes (a program that lives on is fed for ten seconds and then
// finishes).
TEST_P(StoppedFromTheConsole, LeavesNothingBehind) {
  const ConsoleStop& stop = GetParam();
  if (UnderWine() && !stop.underWine) GTEST_SKIP() << "Wine cannot send this";
  // A console to share with the program (a test run by ctest has none),
  // and the test itself outlives Ctrl+C and Ctrl+Break.
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  SetConsoleCtrlHandler(IgnoreCtrlCAndBreak, TRUE);
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "replacing a file" : "a new file");
    std::filesystem::remove_all(PathOf(""));
    std::filesystem::create_directories(PathOf(""));
    if (exists) Write("out", "kept");
    const std::vector<std::string> before = Names();

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16));
    Inherited in(readEnd);
    Child child({"encode", "-o", PathOf("out")}, stop.flags, in.get(),
                GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
    ASSERT_TRUE(child.started());
    in.Close();

    const std::string piece(64 * 1024, 'x');
    DWORD written = 0;
    for (int i = 0; i < 3; ++i) {
      WriteFile(writeEnd, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Names().size() == before.size() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(Names().size(), before.size()) << "no temporary file appeared";
    stop.stop(child);
    // Slowly, and for as long as the system may take to carry the stop out:
    // the end of the input would let the program finish first.
    const auto stopDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (child.Running() && std::chrono::steady_clock::now() < stopDeadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!WriteFile(writeEnd, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr)) {
        break;
      }
    }
    // Now and then Wine's console window goes away and leaves its program
    // running. Ending a program at once is all Wine's console ever does
    // when it closes, so the test does that in its place.
    if (child.Running() && UnderWine() && stop.mayOutliveUnderWine) child.End();
    CloseHandle(writeEnd);
    const DWORD exitCode = child.Wait(10000);
    EXPECT_NE(exitCode, STILL_ACTIVE);
    // Wine's own handler of the keys ends a program with 0.
    if (stop.interrupted) {
      EXPECT_EQ(exitCode, UnderWine() ? 0 : static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    }
    EXPECT_EQ(Names(), before);
    if (exists) {
      EXPECT_TRUE(Read("out") == "kept") << Read("out").size() << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedFromTheConsole, testing::ValuesIn(kConsoleStops),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace plimsett::cli_test
