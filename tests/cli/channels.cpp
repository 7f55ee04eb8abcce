/*
 * Sends one input through the command under test by one of five channels and returns the bytes it
 * produced, so tests can compare the channels. The input comes from a named file or from standard
 * input, plain or as "-". The output goes to standard output or to a file named with -o.
 */
#include "tests/cli/channels.h"

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {

std::string ChannelName(Channel channel) {
  switch (channel) {
    case Channel::kFileToStdout:
      return "FileToStdout";
    case Channel::kStdinToStdout:
      return "StdinToStdout";
    case Channel::kDashToStdout:
      return "DashToStdout";
    case Channel::kFileToFile:
      return "FileToFile";
    case Channel::kStdinToFile:
      return "StdinToFile";
  }
  // This is reached only for a value outside the named enumerators, and it keeps the function from
  // ending without a return.
  return "?";
}

std::string ConvertThrough(Channel channel, const std::string& command, std::string_view input,
                           const std::vector<std::string>& options) {
  const TempDir dir;
  Launch launch;
  launch.arguments = {command};
  const bool fromFile = channel == Channel::kFileToStdout || channel == Channel::kFileToFile;
  const bool toFile = channel == Channel::kFileToFile || channel == Channel::kStdinToFile;
  if (fromFile) {
    launch.arguments.push_back(dir.Write("input", input));
  } else {
    launch.input = std::string(input);
    if (channel == Channel::kDashToStdout) launch.arguments.push_back("-");
  }
  // -o and its path follow the input and come before the caller's options.
  if (toFile) launch.arguments.insert(launch.arguments.end(), {"-o", dir.PathOf("output")});
  launch.arguments.insert(launch.arguments.end(), options.begin(), options.end());
  // The bytes are what is compared here; decode's warning of the pieces it
  // did not take as one byte is strict_test.cpp's.
  if (command == "decode") launch.arguments.push_back("-q");

  const Result result = RunProgram(launch);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // When writing to a file, stdout must stay empty. The folder must then hold only the input (if
  // any) and the output, so a leftover temporary file fails the test.
  if (!toFile) return result.out;
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> expectedNames =
      fromFile ? std::vector<std::string>{"input", "output"} : std::vector<std::string>{"output"};
  EXPECT_EQ(dir.Names(), expectedNames) << "a temporary file was left behind";
  return dir.Read("output");
}

}  // namespace plimsett::cli_test
