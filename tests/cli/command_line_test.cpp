// What the command line accepts, and what it turns away as a usage error.
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLine, WrongOnesAreUsageErrors) {
  const std::vector<Arguments> wrong = {
      {},
      {"frobnicate"},
      {"Encode"},
      {"encode", "a", "b"},
      {"--bogus"},
      {"encode", "-x"},
      {"encode", "-o"},
      {"encode", "--output"},
      {"encode", "-o", ""},
      {"encode", "--output="},
      {"encode", "-o", "a", "-o", "b"},
      {"encode", "--help=yes"},
      {"encode", "--chunk-size=0"},
      {"encode", "--chunk-size=12x"},
      {"encode", "--chunk-size=-1"},
      {"encode", "--chunk-size=99999999999999999999"},
      {"encode", "--chunk-size=1048577"},
      {"--", "--help"},
  };
  for (const Arguments& arguments : wrong) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const Result result = RunProgram(arguments, "abc");
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  for (const Arguments& arguments :
       std::vector<Arguments>{{"--help"}, {"-h"}, {"encode", "--help"}, {"--version"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const Result result = RunProgram(arguments, "abc");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(result.out.empty());
  }
  EXPECT_NE(RunProgram({"--help"}).out.find("Usage: bytesettext encode"), std::string::npos);
  EXPECT_NE(RunProgram({"--version"}).out.find(PLIMSETT_VERSION), std::string::npos);
}

// The manual page, as words: its font changes and zero-width marks taken
// out, every run of blanks and line ends one blank.
std::string ManualText() {
  std::ifstream file(BYTESETTEXT_MANUAL);
  std::stringstream roff;
  roff << file.rdbuf();
  std::string text = std::regex_replace(roff.str(), std::regex(R"(\\f[BIRP]|\\&)"), "");
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The help points to the manual page (native.cli.help_fits checks that it
// fits a terminal); the manual says which stops leave nothing, when even
// those that cannot be caught do, what a replaced file keeps on this system
// and how a broken pipe ends.
TEST(CommandLine, HelpPointsToTheManualAndTheManualSaysWhatReplacingKeeps) {
  const std::string help = RunProgram({"--help"}).out;
  EXPECT_NE(help.find("man bytesettext"), std::string::npos) << help;
  const std::string manual = ManualText();
  ASSERT_NE(manual.find("bytesettext - "), std::string::npos) << BYTESETTEXT_MANUAL;
  for (const char* said : {"SIGKILL", "signal 32", "O_TMPFILE", "the real-time signals", "permission bits",
                           "owner and group", "/dev/stdout", "SIGPIPE (status 141"}) {
    EXPECT_NE(manual.find(said), std::string::npos) << said;
  }
}

// The manual page's list of code pages is the one --list-code-pages prints,
// line for line: each of the list's items in the roff, the text that
// follows scdoc's bullet.
TEST(CommandLine, TheManualListsTheCodePagesTheProgramDoes) {
  const Result listed = RunProgram({"--list-code-pages"});
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  std::vector<std::string> expected;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) expected.push_back(line);
  ASSERT_GT(expected.size(), 10u) << listed.out;

  std::ifstream file(BYTESETTEXT_MANUAL);
  std::vector<std::string> roff;
  for (std::string line; std::getline(file, line);) roff.push_back(line);
  const auto section = std::find(roff.begin(), roff.end(), ".SH CODE PAGES");
  ASSERT_NE(section, roff.end()) << BYTESETTEXT_MANUAL;
  std::vector<std::string> items;
  for (auto line = section + 1; line < roff.end() && !line->starts_with(".SH"); ++line) {
    if (line[-1] == ".\\}" && !line->empty() && !line->starts_with(".")) items.push_back(*line);
  }
  EXPECT_EQ(items, expected);
}

TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  Launch launch;
  launch.arguments = {"--help"};
  launch.stdoutTo = StandardOutput::kFile;
  launch.stdoutPath = "/dev/full";
  const Result result = RunProgram(launch);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(IsOneLine(result.err)) << result.err;
}

// Options go before or after the command, values attached or separate;
// after "--" a name that starts with a dash is a file; "-o -" is standard
// output. The file "in" holds "ab", the file "-in" holds "cd".
TEST(CommandLine, OptionsInAnyOrderAndSpelling) {
  struct Spelling {
    Arguments arguments;
    std::string toOut;     // expected in the file "out"
    std::string toStdout;  // expected on standard output
  };
  const std::vector<Spelling> spellings = {
      {{"encode", "in", "-o", "out"}, "97,98", ""},
      {{"-o", "out", "encode", "in"}, "97,98", ""},
      {{"encode", "-oout", "in"}, "97,98", ""},
      {{"--output=out", "encode", "in"}, "97,98", ""},
      {{"encode", "in", "--output", "out"}, "97,98", ""},
      {{"encode", "--chunk-size", "1", "in", "-o", "out"}, "97,98", ""},
      {{"encode", "-o", "out", "--", "-in"}, "99,100", ""},
      {{"--", "encode", "-in"}, "", "99,100"},
      {{"encode", "in", "-o", "-"}, "", "97,98"},
  };
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(testing::PrintToString(spelling.arguments));
    const TempDir dir;
    dir.Write("in", "ab");
    dir.Write("-in", "cd");
    Launch launch;
    launch.arguments = spelling.arguments;
    launch.workingDirectory = dir.PathOf("");
    const Result result = RunProgram(launch);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, spelling.toStdout);
    if (!spelling.toOut.empty()) {
      EXPECT_EQ(dir.Read("out"), spelling.toOut);
    }
  }
}

}  // namespace
}  // namespace plimsett::cli_test
