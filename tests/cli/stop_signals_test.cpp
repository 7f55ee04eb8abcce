// A run stopped from outside: a signal sent to the running program while
// it reads a slow pipe ends it as the signal would (its status says so),
// the output file keeps what it held, and no temporary file stays behind.
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

struct StopCase {
  const char* what;
  int signal;
};

const std::vector<StopCase> kStops = {
    {"Ctrl+C", SIGINT},
    {"kill", SIGTERM},
    {"the terminal closing", SIGHUP},
    {"Ctrl+\\", SIGQUIT},
};

// A run of `encode -o OUT` fed through a pipe: a first part of its input,
// then, once the temporary file is there and holds something, `signal`,
// then more input as slowly as the program takes it. A program that
// survives the signal gets to the end of an input of 4 MiB.
Result StopWhileReading(const TempDir& dir, int signal, std::vector<int> ignored = {}) {
  static const std::string piece(64 * 1024, 'x');
  constexpr int kPieces = 64;
  const std::vector<std::string> before = dir.Names();
  int pid = 0;
  int given = 0;
  Launch launch;
  launch.arguments = {"encode", "-o", dir.PathOf("out")};
  launch.ignoredSignals = std::move(ignored);
  launch.started = [&](int child) { pid = child; };
  launch.source = [&]() -> std::string_view {
    if (given == 3) {
      // Three pieces are in the pipe or read: chunks have been written.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (dir.Names().size() == before.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_GT(dir.Names().size(), before.size()) << "no temporary file appeared";
      kill(pid, signal);
    }
    return given++ < kPieces ? std::string_view(piece) : std::string_view();
  };
  return RunProgram(launch);
}

TEST(StopSignal, LeavesTheOutputFileAsItWas) {
  for (const StopCase& stop : kStops) {
    SCOPED_TRACE(stop.what);
    const TempDir dir;
    dir.Write("out", "kept");
    const Result result = StopWhileReading(dir, stop.signal);
    EXPECT_EQ(result.signal, stop.signal) << "exit status " << result.exitStatus << result.err;
    EXPECT_EQ(dir.Read("out"), "kept");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
  }
}

TEST(StopSignal, CreatesNoOutputFile) {
  for (const StopCase& stop : kStops) {
    SCOPED_TRACE(stop.what);
    const TempDir dir;
    const Result result = StopWhileReading(dir, stop.signal);
    EXPECT_EQ(result.signal, stop.signal) << "exit status " << result.exitStatus << result.err;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  }
}

// Started under nohup, the program keeps the terminal's closing ignored and
// finishes its work.
TEST(StopSignal, IgnoredFromTheStartStaysIgnored) {
  const TempDir dir;
  dir.Write("out", "old");
  const Result result = StopWhileReading(dir, SIGHUP, {SIGHUP});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(dir.Read("out").size(), 64 * 64 * 1024 * 4 - 1);  // "120," for each byte
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
}

}  // namespace
}  // namespace plimsett::cli_test
