// decode --strict refuses a piece that the lenient reading does not take as
// exactly one byte, and names it and its offset; without --strict nothing
// changes. Where an input holds more than one fault (a refused piece, a
// zero byte, a byte that is no character), the first is named at every
// chunk size.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/byte_set_text.h"
#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

struct Refused {
  std::string input;
  std::string named;  // the piece as the message quotes it, and its offset
};

const std::vector<Refused> kRefused = {
    {"hello", "'hello' at offset 0 is not one byte: it holds no number"},
    {"97,0x61,98", "'0x61' at offset 3 is not one byte: more follows its number 0"},
    {"97 98 99", "'97 98 99' at offset 0 is not one byte: more follows its number 97"},
    {"97\n98\n99\n", "'97'$'\\n''98'$'\\n''99'$'\\n' at offset 0"},
    {"97;98", "'97;98' at offset 0"},
    {"97,98\xA3\xAC"
     "99",
     "'98\xA3\xAC"
     "99' at offset 3"},  // the full-width comma
    {"97,256,98",
     "'256' at offset 3 is not one byte: its number is outside 1 to 255 (read as 256)"},
    {"-1", "'-1' at offset 0 is not one byte: its number is outside 1 to 255 (read as -1)"},
    {"4294967393", "'4294967393' at offset 0"},
    {"97,98,0", "'0' at offset 6 is not one byte: 0 stands for a zero byte"},
    {"97,-,98", "'-' at offset 3"},
    {"97,98,x", "'x' at offset 6"},
    {"97" + std::string(100, ' ') + "x",
     "'97" + std::string(30, ' ') + "'... (103 bytes) at offset 0"},
};

// What the lenient reading takes whole: the same result as without
// --strict.
const std::vector<std::string> kTaken = {
    "",
    "97,98,99",
    "97,98,99,",
    "97,98,99\r\n",
    " 97, 98 ,\t99 ",
    "97,,98",
    ",97",
    "+97,097",
    "\xA3\xB9\xA3\xB7,\xA1\xA1"
    "98",  // full-width digits, ideographic space
};

std::string WhatAndWhere(const std::string& err) { return err.substr(0, err.find("; ")); }

TEST(Strict, RefusesAndNamesThePieceWithStatusTwo) {
  for (const Refused& refused : kRefused) {
    SCOPED_TRACE(testing::PrintToString(refused.input));
    const Result result = RunProgram({"decode", "--strict"}, refused.input);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find("the piece " + refused.named), std::string::npos) << result.err;
  }
}

TEST(Strict, TakesWhatLosesNothing) {
  for (const std::string& input : kTaken) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Result result = RunProgram({"decode", "--strict"}, input);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, DecodeByteSetText(input));
  }
}

// Without it the output and the status are the same, and a warning names
// the same piece; -q leaves the warning out.
TEST(Strict, WithoutItOnlyAWarningNamesThePiece) {
  for (const Refused& refused : kRefused) {
    SCOPED_TRACE(testing::PrintToString(refused.input));
    const Result result = RunProgram({"decode"}, refused.input);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, DecodeByteSetText(refused.input));
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
    EXPECT_EQ(result.err.find("bytesettext: warning: standard input: 1 piece was not read as "
                              "exactly one byte; the first: the piece " +
                              refused.named),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("decode --strict refuses"), std::string::npos) << result.err;
    for (const char* quiet : {"-q", "--quiet"}) {
      const Result quietly = RunProgram({"decode", quiet}, refused.input);
      EXPECT_EQ(quietly.exitStatus, 0);
      EXPECT_EQ(quietly.out, result.out);
      EXPECT_EQ(quietly.err, "");
    }
  }
  for (const std::string& input : kTaken) {
    EXPECT_EQ(RunProgram({"decode"}, input).err, "") << testing::PrintToString(input);
  }
}

// The warning counts every piece, in a file too, and names the first.
TEST(Strict, TheWarningCountsThemAll) {
  const TempDir dir;
  const std::string pieces = "97,x,98 99," + std::string(3 * 70000, ',') + "0,-1";
  const Result result = RunProgram({"decode", dir.Write("in", pieces), "-o", dir.PathOf("out")});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(dir.Read("out"), DecodeByteSetText(pieces));
  EXPECT_NE(result.err.find(": 4 pieces were not read as exactly one byte; the first: the piece 'x' "
                            "at offset 3 is not one byte: it holds no number"),
            std::string::npos)
      << result.err;
}

TEST(Strict, LeavesAnOutputFileAsItWas) {
  const TempDir dir;
  dir.Write("out", "what was there before");
  const Result result =
      RunProgram({"decode", "--strict", dir.Write("in", "97,98,99 100"), "-o", dir.PathOf("out")});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("nothing was written to '"), std::string::npos) << result.err;
  EXPECT_EQ(dir.Read("out"), "what was there before");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in", "out"}));
}

TEST(Strict, IsForDecodeOnly) {
  const Result result = RunProgram({"encode", "--strict"}, "abc");
  EXPECT_EQ(result.exitStatus, 64);
  EXPECT_TRUE(IsOneLine(result.err)) << result.err;
}

struct Faults {
  const char* what;
  std::vector<std::string> options;
  std::string input;
  std::string named;
};

// Faults of different kinds in one input: the first in the input is named.
// "129" is a lead byte of code page 936, a fault only once what follows
// it is known: where a fault ends the input right after it, that other
// fault is named.
const std::vector<Faults> kFaults = {
    {"no character before a zero byte",
     {"--code-page=936"},
     std::string("97,255,\0", 8),
     "byte FF at offset 1 is no character"},
    {"a zero byte before no character",
     {"--code-page=936"},
     std::string("97,\0,255", 8),
     "zero byte at offset 3"},
    {"a lead byte cut by a zero byte",
     {"--code-page=936"},
     std::string("97,129\0,64", 10),
     "zero byte at offset 6"},
    {"a piece before a zero byte", {"--strict"}, std::string("97 98\0", 6), "the piece '97 98'"},
    {"a zero byte inside a number",
     {"--strict"},
     std::string("97,9\0"
                 "7",
                 6),
     "zero byte at offset 4"},
    {"a zero byte before a piece",
     {"--strict"},
     std::string("97\0 98", 6),
     "zero byte at offset 2"},
    {"no character before a piece",
     {"--strict", "--code-page=936"},
     "97,255,hello,98",
     "byte FF at offset 1 is no character"},
    {"a piece before no character",
     {"--strict", "--code-page=936"},
     "97,hello,255",
     "the piece 'hello' at character 4"},  // the byte-set text's, from 1
    {"a lead byte cut by a piece",
     {"--strict", "--code-page=936"},
     "97,129,hello,64",
     "the piece 'hello' at character 8"},
    {"a long piece before a zero byte",
     {"--strict"},
     "97,hello" + std::string(40, 'x') + '\0',
     "the piece 'hello"},
};

TEST(Strict, TheFirstFaultIsNamedAtEveryChunkSize) {
  for (const Faults& faults : kFaults) {
    SCOPED_TRACE(faults.what);
    for (std::size_t size = 1; size <= faults.input.size() + 1; ++size) {
      SCOPED_TRACE("chunk size " + std::to_string(size));
      std::vector<std::string> arguments = {"decode", "--chunk-size=" + std::to_string(size)};
      arguments.insert(arguments.end(), faults.options.begin(), faults.options.end());
      const Result result = RunProgram(arguments, faults.input);
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_TRUE(IsOneLine(result.err)) << result.err;
      EXPECT_NE(WhatAndWhere(result.err).find(faults.named), std::string::npos) << result.err;
      // What reached standard output is the start of the input's one "a".
      EXPECT_EQ(result.out, std::string("a").substr(0, result.out.size()));
      EXPECT_NE(result.err.find(result.out.empty() ? "nothing was written" : "incomplete"),
                std::string::npos)
          << result.err;
    }
  }
}

TEST(Strict, ARefusedPieceIsNamedAlikeAtEveryChunkSize) {
  for (const Refused& refused : kRefused) {
    SCOPED_TRACE(testing::PrintToString(refused.input));
    const std::string whole = WhatAndWhere(RunProgram({"decode", "--strict"}, refused.input).err);
    for (std::size_t size = 1; size < refused.input.size(); ++size) {
      const Result result =
          RunProgram({"decode", "--strict", "--chunk-size=" + std::to_string(size)}, refused.input);
      EXPECT_EQ(WhatAndWhere(result.err), whole) << "chunk size " << size;
      // Only pieces before the one refused were written, each one byte.
      EXPECT_EQ(result.out, DecodeByteSetText(refused.input).substr(0, result.out.size()));
      // And without --strict the same warning.
      EXPECT_EQ(RunProgram({"decode", "--chunk-size=" + std::to_string(size)}, refused.input).err,
                RunProgram({"decode"}, refused.input).err)
          << "chunk size " << size;
    }
  }
}

}  // namespace
}  // namespace plimsett::cli_test
