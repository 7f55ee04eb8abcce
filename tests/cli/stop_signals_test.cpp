// A run stopped from outside: a signal sent to the running program while
// it reads a slow pipe ends it as the signal would (its status says so),
// the output file keeps what it held, and no temporary file stays behind.
// Each case runs with both kinds of temporary file: unnamed where the file
// system has them (O_TMPFILE), and named, as where it has not.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

struct StopCase {
  const char* what;
  int signal;
};

// Every signal whose default action ends a process, but SIGKILL (below),
// SIGPIPE and SIGXFSZ (write errors instead, io_errors_test.cpp).
std::vector<StopCase> StopCases() {
  std::vector<StopCase> cases = {
      {"Ctrl+C", SIGINT},   {"kill", SIGTERM},        {"the terminal closing", SIGHUP},
      {"Ctrl+\\", SIGQUIT}, {"ulimit -t", SIGXCPU},   {"SIGALRM", SIGALRM},
      {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},     {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF}, {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},
      {"SIGSYS", SIGSYS},   {"SIGSTKFLT", SIGSTKFLT}, {"abort", SIGABRT},
      {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS},       {"SIGILL", SIGILL},
      {"SIGFPE", SIGFPE},   {"SIGTRAP", SIGTRAP},
  };
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) cases.push_back({"real-time", signal});
  return cases;
}

enum class TemporaryKind { kUnnamed, kNamed };

struct KindCase {
  const char* what;
  TemporaryKind kind;
};

const KindCase kKinds[] = {{"unnamed temporary file", TemporaryKind::kUnnamed},
                           {"named temporary file", TemporaryKind::kNamed}};

// Whether the folder's file system makes unnamed files.
bool HasUnnamedFiles(const TempDir& dir) {
  const int fd = open(dir.PathOf("").c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Whether process `pid` holds a file of `dir` open, named or not.
bool HoldsAFileIn(int pid, const TempDir& dir) {
  std::error_code error;
  const std::string prefix = dir.PathOf("");
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    if (target.starts_with(prefix)) return true;
  }
  return false;
}

// A run of `encode -o OUT` fed through a pipe: a first part of its input,
// then, once the temporary file is open and holds something, `signal`,
// then more input as slowly as the program takes it. A program that
// survives the signal gets to the end of an input of 4 MiB.
Result StopWhileReading(const TempDir& dir, int signal, TemporaryKind kind,
                        std::vector<int> ignored = {}) {
  static const std::string piece(64 * 1024, 'x');
  constexpr int kPieces = 64;
  const std::size_t before = dir.Names().size();
  int pid = 0;
  int given = 0;
  Launch launch;
  launch.arguments = {"encode", "-o", dir.PathOf("out")};
  launch.ignoredSignals = std::move(ignored);
  if (kind == TemporaryKind::kNamed) {
    launch.environment = {std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY,
                          "BYTESETTEXT_FAIL=O_TMPFILE"};
  }
  launch.started = [&](int child) { pid = child; };
  launch.source = [&]() -> std::string_view {
    if (given == 3) {
      // Three pieces are in the pipe or read: chunks have been written.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!HoldsAFileIn(pid, dir) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(HoldsAFileIn(pid, dir)) << "no temporary file was opened";
      if (kind == TemporaryKind::kNamed) {
        EXPECT_EQ(dir.Names().size(), before + 1) << "the named temporary file is not there";
      }
      kill(pid, signal);
    }
    return given++ < kPieces ? std::string_view(piece) : std::string_view();
  };
  return RunProgram(launch);
}

TEST(StopSignal, LeavesTheOutputFileAsItWas) {
  for (const KindCase& kind : kKinds) {
    for (const StopCase& stop : StopCases()) {
      SCOPED_TRACE(std::string(kind.what) + ", " + stop.what + " (" + strsignal(stop.signal) + ")");
      const TempDir dir;
      dir.Write("out", "kept");
      const Result result = StopWhileReading(dir, stop.signal, kind.kind);
      EXPECT_EQ(result.signal, stop.signal) << "exit status " << result.exitStatus << result.err;
      EXPECT_EQ(dir.Read("out"), "kept");
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
    }
  }
}

TEST(StopSignal, CreatesNoOutputFile) {
  for (const KindCase& kind : kKinds) {
    for (const StopCase& stop : StopCases()) {
      SCOPED_TRACE(std::string(kind.what) + ", " + stop.what + " (" + strsignal(stop.signal) + ")");
      const TempDir dir;
      const Result result = StopWhileReading(dir, stop.signal, kind.kind);
      EXPECT_EQ(result.signal, stop.signal) << "exit status " << result.exitStatus << result.err;
      EXPECT_EQ(dir.Names(), std::vector<std::string>{});
    }
  }
}

// SIGKILL cannot be caught: only a temporary file without a name is sure
// to go with the process.
TEST(StopSignal, KilledLeavesNothingWhereFilesCanBeUnnamed) {
  const TempDir dir;
  if (!HasUnnamedFiles(dir)) GTEST_SKIP() << "this file system makes no unnamed files";
  dir.Write("out", "kept");
  const Result result = StopWhileReading(dir, SIGKILL, TemporaryKind::kUnnamed);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_EQ(dir.Read("out"), "kept");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
}

// Started under nohup, the program keeps the terminal's closing ignored and
// finishes its work.
TEST(StopSignal, IgnoredFromTheStartStaysIgnored) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    const TempDir dir;
    dir.Write("out", "old");
    const Result result = StopWhileReading(dir, SIGHUP, kind.kind, {SIGHUP});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.Read("out").size(), 64 * 64 * 1024 * 4 - 1);  // "120," for each byte
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
  }
}

}  // namespace
}  // namespace plimsett::cli_test
