// Files that cannot be read and outputs that cannot be written: one line
// on standard error, a non-zero status, and no partial result at OUT.
#include <csignal>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

void ExpectFailure(const Result& result, const std::string& mentioned) {
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(IsOneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find(mentioned), std::string::npos) << result.err;
}

const std::vector<std::string> kCommands = {"encode", "decode"};

// A run whose standard output is a full device or a closed pipe.
Launch StandardOutputTo(StandardOutput kind, const std::string& command) {
  Launch launch;
  launch.arguments = {command};
  launch.input = "97,98,99";
  launch.stdoutTo = kind;
  launch.stdoutPath = "/dev/full";
  return launch;
}

TEST(UnreadableInput, LeavesTheOutputFileAsItWas) {
  for (const std::string& command : kCommands) {
    for (const std::string input : {"missing", "folder"}) {
      SCOPED_TRACE(command + " " + input);
      const TempDir dir;
      ASSERT_EQ(mkdir(dir.PathOf("folder").c_str(), 0755), 0);
      dir.Write("out", "kept");

      const Result result = RunProgram({command, dir.PathOf(input), "-o", dir.PathOf("out")});
      ExpectFailure(result, dir.PathOf(input));
      EXPECT_EQ(dir.Read("out"), "kept");
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "out"}));
    }
  }
}

TEST(UnwritableOutput, FullDeviceAsStandardOutput) {
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    ExpectFailure(RunProgram(StandardOutputTo(StandardOutput::kFile, command)), "standard output");
  }
}

// A device named with -o is written directly, never replaced. It is named
// through a link, so that a program that wrongly replaced it would only
// replace the link in the test's folder.
TEST(UnwritableOutput, FullDeviceAsOutputFile) {
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    const TempDir dir;
    const std::string device = dir.PathOf("full");
    ASSERT_EQ(symlink("/dev/full", device.c_str()), 0);
    ExpectFailure(RunProgram({command, "-o", device}, "97,98,99"), device);
    struct stat facts {};
    ASSERT_EQ(lstat(device.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISLNK(facts.st_mode));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"full"});
  }
}

// `bytesettext encode big | head -c10`: once the reader has gone, the
// program ends silently by SIGPIPE, as cat, sort and git do (status 141 in
// a shell), and not with a message and status 1.
TEST(UnwritableOutput, ClosedPipeEndsByBrokenPipe) {
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    const Result result = RunProgram(StandardOutputTo(StandardOutput::kClosedPipe, command));
    EXPECT_EQ(result.signal, SIGPIPE) << "exit status " << result.exitStatus;
    EXPECT_EQ(result.err, "");
  }
}

// A disk that fills up halfway, as far as the program can tell: the
// temporary file hits the file size limit after some chunks were written.
TEST(UnwritableOutput, DiskFullKeepsTheOutputFileAsItWas) {
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    const TempDir dir;
    dir.Write("out", "kept");
    std::string input;
    while (input.size() < 500000) input += "97,98,99,214,208,";
    Launch launch;
    launch.arguments = {command, dir.Write("in", input), "-o", dir.PathOf("out")};
    launch.fileSizeLimit = 100000;

    ExpectFailure(RunProgram(launch), dir.PathOf("out"));
    EXPECT_EQ(dir.Read("out"), "kept");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in", "out"}));
  }
}

// Past the file size limit standard output fails like a full disk; the
// program is not killed by SIGXFSZ.
TEST(UnwritableOutput, FileSizeLimitOnStandardOutput) {
  const TempDir dir;
  Launch launch;
  launch.arguments = {"encode"};
  launch.input = std::string(100000, 'x');
  launch.stdoutTo = StandardOutput::kFile;
  launch.stdoutPath = dir.Write("out", "");
  launch.fileSizeLimit = 50000;
  ExpectFailure(RunProgram(launch), "standard output");
}

// A file made read-only was made so to keep it: it is refused, even to
// root, who could write it, and even when named through a link.
TEST(UnwritableOutput, ReadOnlyOutputFileIsRefused) {
  for (const std::string& command : kCommands) {
    for (const std::string out : {"out", "link"}) {
      SCOPED_TRACE(command + " -o " + out);
      const TempDir dir;
      dir.Write("out", "kept");
      ASSERT_EQ(chmod(dir.PathOf("out").c_str(), 0444), 0);
      ASSERT_EQ(symlink("out", dir.PathOf("link").c_str()), 0);

      const Result result = RunProgram({command, "-o", dir.PathOf(out)}, "97,98,99");
      ExpectFailure(result, dir.PathOf(out));
      EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
      EXPECT_EQ(dir.Read("out"), "kept");
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link", "out"}));
    }
  }
}

struct SystemFault {
  const char* calls;  // those that fail, for the fault injection library
  const char* what;
  bool newFileToo;  // whether the calls are made for a new file as well
};

// Where the file system makes unnamed temporary files (O_TMPFILE) and,
// with "O_TMPFILE" failing, where it does not.
const std::vector<SystemFault> kSystemFaults = {
    {"fchmod", "the old file's permissions cannot be given to the new one", false},
    {"fsync", "the result cannot be flushed to disk", true},
    {"linkat", "the unnamed temporary file cannot be given a name", true},
    {"rename", "the named temporary file cannot be renamed", true},
    {"O_TMPFILE,fchmod", "permissions, named temporary file", false},
    {"O_TMPFILE,fsync", "flush, named temporary file", true},
    {"O_TMPFILE,rename", "rename, named temporary file", true},
};

Launch EncodeWithFaults(const TempDir& dir, const std::string& calls) {
  Launch launch;
  launch.arguments = {"encode", "-o", dir.PathOf("out")};
  launch.input = "abc";
  launch.environment = {std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY,
                        "BYTESETTEXT_FAIL=" + calls};
  return launch;
}

// Failures of the system calls that make and finish the temporary file.
TEST(UnwritableOutput, SystemFailuresLeaveNothingBehind) {
  for (const SystemFault& fault : kSystemFaults) {
    for (const bool exists : {false, true}) {
      if (!exists && !fault.newFileToo) continue;
      SCOPED_TRACE(std::string(fault.what) + (exists ? ", replacing a file" : ", a new file"));
      const TempDir dir;
      if (exists) dir.Write("out", "kept");

      ExpectFailure(RunProgram(EncodeWithFaults(dir, fault.calls)), dir.PathOf("out"));
      if (exists) {
        EXPECT_EQ(dir.Read("out"), "kept");
      }
      EXPECT_EQ(dir.Names(), exists ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    }
  }
}

// The result is in place, but the folder's new entry may not be on disk:
// said, with status 1.
TEST(UnwritableOutput, FolderNotFlushedIsReported) {
  for (const char* calls : {"fsync-folder", "O_TMPFILE,fsync-folder"}) {
    SCOPED_TRACE(calls);
    const TempDir dir;
    dir.Write("out", "old");
    const Result result = RunProgram(EncodeWithFaults(dir, calls));
    ExpectFailure(result, dir.PathOf("out"));
    EXPECT_NE(result.err.find("holds the result, but its folder could not be flushed to disk"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(dir.Read("out"), "97,98,99");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
  }
}

// An exception of a kind nothing expects is reported like any failure, and
// the temporary file goes: no "terminate called ...", no SIGABRT.
TEST(UnwritableOutput, UnexpectedExceptionIsReported) {
  for (const char* calls : {"fsync-throws", "O_TMPFILE,fsync-throws"}) {
    SCOPED_TRACE(calls);
    const TempDir dir;
    dir.Write("out", "kept");
    const Result result = RunProgram(EncodeWithFaults(dir, calls));
    ExpectFailure(result, "an exception nobody expects");
    EXPECT_EQ(dir.Read("out"), "kept");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
  }
}

// A code page that this system cannot convert (a C library without its
// converter) is no usage error: the command line was right. Status 1, and
// OUT as it was.
TEST(UnwritableOutput, CodePageTheSystemCannotConvert) {
  const TempDir dir;
  dir.Write("out", "kept");
  Launch launch = EncodeWithFaults(dir, "iconv_open");
  launch.arguments.push_back("--code-page=936");
  ExpectFailure(RunProgram(launch), "code page 936");
  EXPECT_EQ(dir.Read("out"), "kept");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
}

// Links that lead round in a circle name no file: nothing is written, and
// the links stay as they were.
TEST(UnwritableOutput, LinksInACircle) {
  const TempDir dir;
  ASSERT_EQ(symlink("b", dir.PathOf("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.PathOf("b").c_str()), 0);
  ExpectFailure(RunProgram({"encode", "-o", dir.PathOf("a")}, "abc"), dir.PathOf("a"));
  struct stat facts {};
  ASSERT_EQ(lstat(dir.PathOf("a").c_str(), &facts), 0);
  EXPECT_TRUE(S_ISLNK(facts.st_mode));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a", "b"}));
}

TEST(UnwritableOutput, MissingFolder) {
  const TempDir dir;
  const std::string out = dir.PathOf("no-such-folder/out");
  ExpectFailure(RunProgram({"encode", "-o", out}, "abc"), out);
  EXPECT_TRUE(dir.Names().empty());
}

// "-o DIR/" names a folder, which is said only where there is one.
TEST(UnwritableOutput, NameEndingInASlash) {
  const struct {
    const char* out;
    const char* reason;
  } kCases[] = {
      {"no-such-folder/", "No such file or directory"},
      {"folder/", "Is a directory"},
      {"file/", "Not a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.out);
    const TempDir dir;
    ASSERT_EQ(mkdir(dir.PathOf("folder").c_str(), 0755), 0);
    dir.Write("file", "kept");
    const Result result = RunProgram({"encode", "-o", dir.PathOf(c.out)}, "abc");
    ExpectFailure(result, "'" + dir.PathOf(c.out) + "': " + c.reason);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"file", "folder"}));
  }
}

// A name is quoted in messages so that whatever it holds, the message is
// one line that says where it begins and ends, as coreutils quotes names.
TEST(UnreadableInput, NamesAreQuotedAsTheShellWouldQuoteThem) {
  const struct {
    std::string name;
    std::string quoted;
  } kCases[] = {
      {"plain name", "'plain name'"},         {"line\nbreak", "'line'$'\\n''break'"},
      {"tab\there", "'tab'$'\\t''here'"},     {"it's", "'it'\\''s'"},
      {"\x1b[31mred", "''$'\\033''[31mred'"}, {"\xe4\xb8\xad", "'\xe4\xb8\xad'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.quoted);
    const TempDir dir;
    const Result result = RunProgram({"encode", dir.PathOf(c.name)});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    const std::string quotedFolder = "'" + dir.PathOf("");
    const std::string expected = "cannot open " + quotedFolder + c.quoted.substr(1);
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err << "\n" << expected;
  }
}

}  // namespace
}  // namespace plimsett::cli_test
