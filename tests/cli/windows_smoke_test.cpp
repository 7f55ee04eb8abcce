// bytesettext.exe on Windows: files in and out, an existing output file
// replaced, and standard input and output carrying raw bytes (the C
// runtime's text mode would turn LF into CR LF and stop at Ctrl-Z).
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

class WindowsSmoke : public WindowsCliTest {};

// CR LF, Ctrl-Z and a double-byte character ("中" in code page 936).
const std::string kText = "a\r\n\x1A\xD6\xD0";
const std::string kByteSetText = "97,13,10,26,214,208";

TEST_F(WindowsSmoke, ConvertsFilesBothWays) {
  Write("text", kText);
  ASSERT_EQ(Run({"encode", PathOf("text"), "-o", PathOf("encoded")}), 0);
  EXPECT_EQ(Read("encoded"), kByteSetText);
  ASSERT_EQ(Run({"decode", PathOf("encoded"), "-o", PathOf("decoded")}), 0);
  EXPECT_EQ(Read("decoded"), kText);
}

// The output file is replaced by renaming over it, which the C runtime's
// rename() refuses on Windows.
TEST_F(WindowsSmoke, ReplacesAnExistingOutputFile) {
  const std::string name = "中.txt";
  Write("text", kText);
  Write(name, "old content");
  ASSERT_EQ(Run({"encode", PathOf("text"), "-o", PathOf(name)}), 0);
  EXPECT_EQ(Read(name), kByteSetText);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("")),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(WindowsSmoke, StandardStreamsCarryRawBytes) {
  Write("text", kText);
  ASSERT_EQ(Run({"encode"}, "text", "encoded"), 0);
  EXPECT_EQ(Read("encoded"), kByteSetText);
  ASSERT_EQ(Run({"decode", "-"}, "encoded", "decoded"), 0);
  EXPECT_EQ(Read("decoded"), kText);
}

// The help names the document that tells the rest on Windows, README.txt
// in the release (checked by the release's own test); cli.help_fits checks
// that it fits a terminal.
TEST_F(WindowsSmoke, HelpNamesTheReadme) {
  ASSERT_EQ(Run({"--help"}, {}, "help"), 0);
  const std::string help = Read("help");
  EXPECT_NE(help.find("README.txt beside bytesettext.exe"), std::string::npos) << help;
}

TEST_F(WindowsSmoke, ZeroByteLeavesTheOutputFileAlone) {
  Write("text", std::string("ab\0c", 4));
  Write("out", "kept");
  EXPECT_EQ(Run({"encode", PathOf("text"), "-o", PathOf("out")}), 2);
  EXPECT_EQ(Read("out"), "kept");
}

}  // namespace
}  // namespace plimsett::cli_test
