// Input from a pipe is converted as it comes: `(printf abc; sleep 2;
// printf def) | bytesettext encode` shows 97,98,99 before the rest comes.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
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

}  // namespace
}  // namespace plimsett::cli_test
