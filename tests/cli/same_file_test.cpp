// The input file as the output. With -o it is converted in place; as
// standard output (>> FILE, 1<> FILE, also when named as -o /dev/stdout)
// the program would read back what it writes, so it refuses up front, as
// cat does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

// Larger than a chunk: appended output would be read back as input.
std::string LargeInput(const std::string& command) {
  std::string input;
  while (input.size() < 200000) input += command == "encode" ? "abc" : "97,98,99,";
  return input;
}

struct SameFileCase {
  const char* what;
  StandardOutput stdoutTo;
  bool fromStandardInput;
  const char* output;  // named with -o, if not null: written through
};

const std::vector<SameFileCase> kSameFileCases = {
    {"FILE >> FILE", StandardOutput::kAppendFile, false, nullptr},
    {"FILE 1<> FILE", StandardOutput::kFile, false, nullptr},
    {"< FILE >> FILE", StandardOutput::kAppendFile, true, nullptr},
    {"FILE -o /dev/stdout >> FILE", StandardOutput::kAppendFile, false, "/dev/stdout"},
    {"< FILE -o /dev/fd/1 1<> FILE", StandardOutput::kFile, true, "/dev/fd/1"},
};

TEST(SameFile, StandardOutputOntoTheInputIsRefused) {
  for (const std::string command : {"encode", "decode"}) {
    for (const SameFileCase& c : kSameFileCases) {
      SCOPED_TRACE(command + " " + c.what);
      const TempDir dir;
      const std::string input = LargeInput(command);
      const std::string file = dir.Write("file", input);
      Launch launch;
      launch.arguments = {command};
      if (c.fromStandardInput) {
        launch.stdinPath = file;
      } else {
        launch.arguments.push_back(file);
      }
      if (c.output != nullptr) launch.arguments.insert(launch.arguments.end(), {"-o", c.output});
      launch.stdoutTo = c.stdoutTo;
      launch.stdoutPath = file;
      // A program that does read its own output stops here, not at a full disk.
      launch.fileSizeLimit = 10 << 20;

      const Result result = RunProgram(launch);
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_TRUE(IsOneLine(result.err)) << result.err;
      EXPECT_NE(result.err.find("same file"), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
      EXPECT_EQ(dir.Read("file"), input);
    }
  }
}

// Another regular file as standard output is no reason to refuse.
TEST(SameFile, StandardOutputOntoAnotherFileIsFine) {
  const TempDir dir;
  Launch launch;
  launch.arguments = {"encode", dir.Write("file", "abc")};
  launch.stdoutTo = StandardOutput::kAppendFile;
  launch.stdoutPath = dir.Write("other", "x");
  const Result result = RunProgram(launch);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(dir.Read("other"), "x97,98,99");
}

// -o onto the file that is standard input: replaced only once it is read.
TEST(SameFile, OutputFileCanBeStandardInput) {
  const TempDir dir;
  const std::string input = LargeInput("encode");
  Launch launch;
  launch.stdinPath = dir.Write("file", input);
  launch.arguments = {"encode", "-o", launch.stdinPath};
  const Result result = RunProgram(launch);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // "abc" over and over: two digits and a comma for each byte.
  const std::string output = dir.Read("file");
  EXPECT_TRUE(output.starts_with("97,98,99,97,"));
  EXPECT_EQ(output.size(), 3 * input.size() - 1);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"file"});
}

}  // namespace
}  // namespace plimsett::cli_test
