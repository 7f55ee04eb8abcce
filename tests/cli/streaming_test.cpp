// Input from a pipe is converted as it comes: `(printf abc; sleep 2;
// printf def) | bytesettext encode` shows 97,98,99 before the rest comes;
// and a failure in writing it ends the program then, not once more comes.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

struct StreamCase {
  const char* command;
  std::string first;
  std::string firstResult;
  std::string second;
  std::string whole;
};

const StreamCase kCases[] = {
    {"encode", "abc", "97,98,99", "def", "97,98,99,100,101,102"},
    {"decode", "97,98,99,", "abc", "100", "abcd"},
};

TEST(Streaming, ResultOfWhatHasComeIsWrittenAtOnce) {
  for (const StreamCase& c : kCases) {
    SCOPED_TRACE(c.command);
    const TempDir dir;
    const std::string fifo = dir.PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> firstResultSeen = false;
    bool seenBeforeSecond = false;
    std::string out;
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      EXPECT_EQ(write(fd, c.first.data(), c.first.size()), static_cast<ssize_t>(c.first.size()));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!firstResultSeen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      seenBeforeSecond = firstResultSeen;
      EXPECT_EQ(write(fd, c.second.data(), c.second.size()), static_cast<ssize_t>(c.second.size()));
      close(fd);
    });
    Launch launch;
    launch.arguments = {c.command};
    launch.stdinPath = fifo;
    launch.sink = [&](std::string_view piece) {
      out.append(piece);
      if (out.starts_with(c.firstResult)) firstResultSeen = true;
    };
    const Result result = RunProgram(launch);
    writer.join();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(seenBeforeSecond) << "nothing came out before the input ended";
    EXPECT_EQ(out, c.whole);
  }
}

struct FailureCase {
  const char* what;
  std::vector<std::string> arguments;  // "OUT" stands for the output file
  std::string input;                   // what comes before the input waits
  const char* stdoutPath;              // standard output's file, if any
  long fileSizeLimit;
  int status;
  const char* mentioned;
};

const FailureCase kFailures[] = {
    {"encode to a full device",
     {"encode"},
     "abc",
     "/dev/full",
     -1,
     1,
     "cannot write standard output: No space left on device"},
    {"decode to a full device",
     {"decode"},
     "97,98,99,",
     "/dev/full",
     -1,
     1,
     "cannot write standard output: No space left on device"},
    {"encode -o OUT past the file size limit",
     {"encode", "-o", "OUT"},
     "abc",
     nullptr,
     0,
     1,
     "File too large"},
    {"decode --code-page refusing a byte",
     {"decode", "--code-page=936", "-o", "OUT"},
     "97,255,",
     nullptr,
     -1,
     2,
     "byte FF at offset 1 is no character of code page 936"},
};

Launch FailureLaunch(const FailureCase& c, const TempDir& dir) {
  Launch launch;
  for (const std::string& argument : c.arguments)
    launch.arguments.push_back(argument == "OUT" ? dir.PathOf("out") : argument);
  if (c.stdoutPath != nullptr) {
    launch.stdoutTo = StandardOutput::kFile;
    launch.stdoutPath = c.stdoutPath;
  }
  launch.fileSizeLimit = c.fileSizeLimit;
  return launch;
}

// The writing fails on the conversion's second thread while the first
// waits for input that a pipe held open does not bring (`tail -f log |
// bytesettext encode -o OUT` on a full disk): the program ends at once,
// with the message and status it gives where the input ends there, and
// leaves OUT as it was and no temporary file.
TEST(Streaming, AFailureInWritingEndsTheProgramWhileTheInputStaysOpen) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    dir.Write("out", "kept");
    const std::string fifo = dir.PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bool endedWhileOpen = false;
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      EXPECT_EQ(write(fd, c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
      // The pipe stays open until its reader has gone; the deadline only
      // keeps a program that waits for more from hanging the test.
      pollfd held{fd, 0, 0};
      endedWhileOpen = poll(&held, 1, 20000) == 1 && (held.revents & POLLERR) != 0;
      close(fd);
    });
    Launch launch = FailureLaunch(c, dir);
    launch.stdinPath = fifo;
    const Result result = RunProgram(launch);
    writer.join();
    EXPECT_TRUE(endedWhileOpen) << "the program waited for more input";
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find(c.mentioned), std::string::npos) << result.err;
    EXPECT_EQ(dir.Read("out"), "kept");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo", "out"}));

    Launch ended = FailureLaunch(c, dir);
    ended.input = c.input;
    const Result whereItEnds = RunProgram(ended);
    EXPECT_EQ(result.err, whereItEnds.err);
    EXPECT_EQ(result.exitStatus, whereItEnds.exitStatus);
  }
}

}  // namespace
}  // namespace plimsett::cli_test
