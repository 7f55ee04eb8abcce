// A text holds no zero byte, and neither does a byte-set text, so encode
// and decode both refuse an input with one: status 2, the offset named, and
// nothing that passes for a complete result.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/byte_set_text.h"
#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

struct ZeroCase {
  const char* what;
  std::size_t length;
  std::size_t zeroAt;
  std::size_t chunkSize;
};

const std::vector<ZeroCase> kZeroCases = {
    {"only a zero byte", 1, 0, 65536},
    {"zero inside a short input", 4, 2, 65536},
    {"zero opening a later chunk", 20, 14, 7},
    {"zero closing a chunk", 20, 13, 7},
    {"zero after many default chunks", 300000, 200001, 65536},
    {"zero at the last byte", 300000, 299999, 65536},
};

// Each command with an input it converts to something: any text for
// encode; for decode a byte-set text, "97," over and over (one "a" each).
struct Command {
  std::string name;
  std::string unit;
};

const std::vector<Command> kCommands = {{"encode", "x"}, {"decode", "97,"}};

std::string InputFor(const Command& command, const ZeroCase& zeroCase) {
  std::string input;
  while (input.size() < zeroCase.length) input += command.unit;
  input.resize(zeroCase.length);
  input[zeroCase.zeroAt] = '\0';
  return input;
}

void ExpectNamesOffset(const Result& result, std::size_t offset) {
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_TRUE(IsOneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find("offset " + std::to_string(offset) + ","), std::string::npos)
      << result.err;
}

std::vector<std::string> Arguments(const Command& command, const ZeroCase& zeroCase,
                                   const std::string& input) {
  return {command.name, input, "--chunk-size=" + std::to_string(zeroCase.chunkSize)};
}

// Runs `check` for every command and case, in a folder of its own that
// holds the input as "in".
template <typename Check>
void ForEveryCase(Check check) {
  for (const Command& command : kCommands) {
    for (const ZeroCase& zeroCase : kZeroCases) {
      SCOPED_TRACE(command.name + ", " + zeroCase.what);
      const TempDir dir;
      const std::string input = InputFor(command, zeroCase);
      check(dir, Arguments(command, zeroCase, dir.Write("in", input)), input, zeroCase);
    }
  }
}

TEST(ZeroByte, LeavesAnExistingOutputFileAsItWas) {
  ForEveryCase([](const TempDir& dir, std::vector<std::string> arguments, const std::string&,
                  const ZeroCase& zeroCase) {
    dir.Write("out", "what was there before");
    arguments.insert(arguments.end(), {"-o", dir.PathOf("out")});

    const Result result = RunProgram(arguments);
    ExpectNamesOffset(result, zeroCase.zeroAt);
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.Read("out"), "what was there before");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in", "out"}));
  });
}

TEST(ZeroByte, CreatesNoOutputFile) {
  ForEveryCase([](const TempDir& dir, std::vector<std::string> arguments, const std::string&,
                  const ZeroCase& zeroCase) {
    arguments.insert(arguments.end(), {"-o", dir.PathOf("out")});
    ExpectNamesOffset(RunProgram(arguments), zeroCase.zeroAt);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"in"});
  });
}

// Standard output cannot be taken back: what reached it must be the result
// of a part of the input that ends before the zero byte, and the message
// must say whether it is an incomplete result or nothing at all.
TEST(ZeroByte, StopsStandardOutputBeforeTheZero) {
  ForEveryCase([](const TempDir&, const std::vector<std::string>& arguments,
                  const std::string& input, const ZeroCase& zeroCase) {
    const Result result = RunProgram(arguments);
    ExpectNamesOffset(result, zeroCase.zeroAt);
    const char* const expected = result.out.empty() ? "nothing was written" : "incomplete";
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;

    if (arguments[0] == "encode") {
      const Text written = DecodeByteSetText(result.out);
      EXPECT_LE(written.size(), zeroCase.zeroAt);
      EXPECT_EQ(written, input.substr(0, written.size()));
      EXPECT_EQ(EncodeByteSetText(written), result.out);
    } else {
      EXPECT_LE(3 * result.out.size(), zeroCase.zeroAt);
      EXPECT_EQ(result.out, std::string(result.out.size(), 'a'));
    }
  });
}

TEST(ZeroByte, ComingThroughStandardInputIsCaughtToo) {
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const Result result = RunProgram({command.name}, command.unit + std::string("\0", 1));
    ExpectNamesOffset(result, command.unit.size());
    EXPECT_NE(result.err.find("standard input"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written to standard output"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// A zero byte inside a number does not just end it: "9\0007" gave the byte
// 9 where 97 was meant.
TEST(ZeroByte, InsideANumberIsNoSeparator) {
  const Result result = RunProgram({"decode"}, std::string("9\0007", 3));
  ExpectNamesOffset(result, 1);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace plimsett::cli_test
