// Output named through the process's own open descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N) is written through them, never replaced; and
// standard descriptors the program was started without are taken by no
// file it opens.
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

ino_t InodeOf(const std::string& path) {
  struct stat facts {};
  EXPECT_EQ(stat(path.c_str(), &facts), 0) << path;
  return facts.st_ino;
}

struct DescriptorName {
  const char* what;
  std::string out;  // "link" is a link in the test's folder to /dev/stdout
};

const std::vector<DescriptorName> kStandardOutputNames = {
    {"/dev/stdout", "/dev/stdout"},         {"/dev/fd/1", "/dev/fd/1"},
    {"/proc/self/fd/1", "/proc/self/fd/1"}, {"/proc/thread-self/fd/1", "/proc/thread-self/fd/1"},
    {"a link to /dev/stdout", "link"},
};

// `bytesettext encode a.txt -o /dev/stdout >> log` appends to the log, as
// `sort -o /dev/stdout` does: the log is not replaced by the result (which
// would lose what it held, and whatever the shell appends after).
TEST(OutputThroughADescriptor, StandardOutputAppendedToAFile) {
  for (const DescriptorName& name : kStandardOutputNames) {
    SCOPED_TRACE(name.what);
    const TempDir dir;
    ASSERT_EQ(symlink("/dev/stdout", dir.PathOf("link").c_str()), 0);
    const std::string log = dir.Write("log", "OLD LOG LINE\n");
    const ino_t before = InodeOf(log);
    Launch launch;
    launch.arguments = {"encode", dir.Write("a.txt", "abc"), "-o",
                        name.out == "link" ? dir.PathOf("link") : name.out};
    launch.stdoutTo = StandardOutput::kAppendFile;
    launch.stdoutPath = log;
    const Result result = RunProgram(launch);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.Read("log"), "OLD LOG LINE\n97,98,99");
    EXPECT_EQ(InodeOf(log), before) << "the log was replaced";
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.txt", "link", "log"}));
  }
}

// Through a pipe as well, where a replaced file never comes into it.
TEST(OutputThroughADescriptor, StandardOutputAPipe) {
  const Result result = RunProgram({"encode", "-o", "/dev/stdout"}, "abc");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "97,98,99");
}

// `7>gone.txt; rm gone.txt; bytesettext encode a.txt -o /dev/fd/7`: the
// result goes to the open file, and no file "gone.txt (deleted)" appears.
TEST(OutputThroughADescriptor, DeletedFileOpenAsAnotherDescriptor) {
  const TempDir dir;
  // Without O_CLOEXEC: the program inherits it.
  const int fd = open(dir.PathOf("gone.txt").c_str(), O_RDWR | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink(dir.PathOf("gone.txt").c_str()), 0);
  const std::string input = dir.Write("a.txt", "abc");
  const Result result = RunProgram({"encode", input, "-o", "/dev/fd/" + std::to_string(fd)});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  char written[16] = {};
  EXPECT_EQ(pread(fd, written, sizeof written, 0), 8);
  EXPECT_EQ(std::string(written), "97,98,99");
  close(fd);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});
}

// A descriptor that is not open is an error, and leaves nothing behind.
TEST(OutputThroughADescriptor, ClosedDescriptor) {
  const TempDir dir;
  const Result result = RunProgram({"encode", dir.Write("a.txt", "abc"), "-o", "/dev/fd/9"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(IsOneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find("'/dev/fd/9': Bad file descriptor"), std::string::npos) << result.err;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});
}

// `bytesettext encode a.txt >&-`: the input file does not open as standard
// output. Writing fails as it would have, with the reason.
TEST(ClosedStandardDescriptor, StandardOutputClosed) {
  const TempDir dir;
  Launch launch;
  launch.arguments = {"encode", dir.Write("a.txt", "abc")};
  launch.stdoutTo = StandardOutput::kClosed;
  const Result result = RunProgram(launch);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "bytesettext: cannot write standard output: Bad file descriptor\n");
  EXPECT_EQ(dir.Read("a.txt"), "abc");
}

// With standard error closed, a device or pipe named with -o would take
// its place, and whatever is written as a message would go into it. The
// output must not be descriptor 2 while the program runs.
TEST(ClosedStandardDescriptor, StandardErrorClosedIsNotTakenByTheOutput) {
  const TempDir dir;
  const std::string fifo = dir.PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int pid = 0;
  int given = 0;
  std::string descriptor2;
  Launch launch;
  launch.arguments = {"encode", "-o", fifo};
  launch.stderrClosed = true;
  launch.started = [&](int child) { pid = child; };
  launch.source = [&]() -> std::string_view {
    if (given++ == 0) return "abc";
    // The program has opened its output by the time it asks for more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char target[PATH_MAX] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/2";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    descriptor2 = length > 0 ? target : "";
    return {};
  };
  const Result result = RunProgram(launch);
  close(reader);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(descriptor2, fifo);
  EXPECT_EQ(descriptor2, "/dev/null");
}

}  // namespace
}  // namespace plimsett::cli_test
