// encode and decode --form: each form written and read as the core writes
// and reads it, through the program's chunks and channels, with and
// without a code page; what decode names in each form, and the --form that
// decimal's warning points to.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/byte_set_text.h"
#include "core/forms.h"
#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_pages.h"
#include "tests/cli/channels.h"
#include "tests/cli/child_process.h"

namespace plimsett::cli_test {
namespace {

std::vector<std::string> FormOption(const FormFacts& facts) {
  return {"--form", std::string(facts.name)};
}

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// What the table says each form writes for 中 in code page 936 (D6 D0),
// and reads back.
TEST(Forms, WriteAndReadTheirExamples) {
  for (const FormFacts& facts : Forms()) {
    SCOPED_TRACE(facts.name);
    const auto options = With(FormOption(facts), {"--code-page", "936"});
    const Result encoded = RunProgram(With({"encode"}, options), "中");
    EXPECT_EQ(encoded.exitStatus, 0) << encoded.err;
    EXPECT_EQ(encoded.out, facts.example);
    const Result decoded = RunProgram(With({"decode", "--strict"}, options), encoded.out);
    EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "中");
  }
}

// Every byte from 1 to 255, through every channel: as the bytes they are
// (no --code-page), and as the text they are in code page 437, where each
// of them is a character of its own.
TEST(Forms, EveryByteRoundTripsThroughEveryChannel) {
  const std::string bytes = EveryByte();
  const Result inCp437 =
      RunProgram({"decode", "--strict", "--code-page", "437"}, EncodeByteSetText(bytes));
  ASSERT_EQ(inCp437.exitStatus, 0) << inCp437.err;
  for (const FormFacts& facts : Forms()) {
    SCOPED_TRACE(facts.name);
    const std::string written = EncodeInForm(facts.form, bytes);
    for (const Channel channel : kAllChannels) {
      SCOPED_TRACE(ChannelName(channel));
      EXPECT_EQ(ConvertThrough(channel, "encode", bytes, FormOption(facts)), written);
      EXPECT_EQ(ConvertThrough(channel, "decode", written, FormOption(facts)), bytes);
    }
    const auto cp437 = With(FormOption(facts), {"--code-page", "437"});
    EXPECT_EQ(ConvertThrough(Channel::kStdinToStdout, "encode", inCp437.out, cp437), written);
    EXPECT_EQ(ConvertThrough(Channel::kStdinToStdout, "decode", written, cp437), inCp437.out);
  }
}

// A text of the code page: every byte, and a sample of the sequences of
// two and four bytes, that decodes alone, as the build decodes it.
std::string TextOf(encodings::CodePage& codePage) {
  std::vector<std::string> candidates;
  for (int b = 1; b <= 255; ++b) candidates.emplace_back(1, static_cast<char>(b));
  for (int lead = 0x81; lead <= 0xFE; lead += 5) {
    for (const int trail : {0x40, 0x5C, 0x80, 0xA1, 0xB0, 0xD0, 0xFE}) {
      candidates.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  candidates.push_back("\x81\x30\x81\x30");              // GB18030's four bytes
  candidates.push_back("\xE4\xB8\xAD\xF0\x9F\x98\x80");  // UTF-8's three and four
  std::string text;
  for (const std::string& candidate : candidates) {
    encodings::CodePageDecoder decoder(codePage);
    std::string out(decoder.MaxOutput(candidate.size()), '\0');
    try {
      out.resize(decoder.Decode(candidate, out.data()));
      decoder.Finish();
    } catch (const encodings::Unconvertible&) {
      continue;
    }
    text += out;
  }
  return text;
}

// A text of each code page of the table, in each form: written as the core
// writes the bytes that decimal gives, and read back to the text.
TEST(Forms, ATextOfEveryCodePageRoundTripsInEveryForm) {
  for (const encodings::CodePageRow& row : encodings::CodePageRows()) {
    const std::string number = std::to_string(row.number);
    SCOPED_TRACE("code page " + number);
    std::string text;
    try {
      encodings::CodePage codePage(row);
      text = TextOf(codePage);
    } catch (const encodings::CodePageUnavailable& unavailable) {
      ADD_FAILURE() << unavailable.what();
      continue;
    }
    ASSERT_GT(text.size(), 100u);
    const std::string decimal =
        ConvertThrough(Channel::kStdinToStdout, "encode", text, {"--code-page", number});
    const std::string bytes = DecodeByteSetText(decimal);
    for (const FormFacts& facts : Forms()) {
      SCOPED_TRACE(facts.name);
      const auto options = With(FormOption(facts), {"--code-page", number});
      const std::string written = ConvertThrough(Channel::kStdinToStdout, "encode", text, options);
      EXPECT_EQ(written, EncodeInForm(facts.form, bytes));
      EXPECT_EQ(ConvertThrough(Channel::kStdinToStdout, "decode", written, options), text);
    }
  }
}

// Wherever the chunks end, a form's text and the pieces named are the
// core's for the whole input.
TEST(Forms, ChunksChangeNothing) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(byte(random));
  for (const FormFacts& facts : Forms()) {
    SCOPED_TRACE(facts.name);
    const std::string written = EncodeInForm(facts.form, bytes);
    // Pieces to name, and one cut by many chunk boundaries.
    const std::string faulty = written.substr(0, 997) + " zz,-999,0x1ff,\\x0 " +
                               std::string(70, 'q') + " " + written.substr(997);
    FormDecoder whole(facts.form, 1);
    std::string expected(FormDecoder::MaxOutput(faulty.size()) + FormDecoder::kMaxFinishOutput,
                         '\0');
    std::size_t size = whole.Decode(faulty, expected.data());
    size += whole.Finish(expected.data() + size);
    expected.resize(size);
    ASSERT_GT(whole.count(), 0u);
    const std::string counted = std::to_string(whole.count()) + " pieces were not read";
    for (const char* chunk : {"1", "2", "3", "7", "64", "4096"}) {
      SCOPED_TRACE(chunk);
      const auto options = With(FormOption(facts), {"--chunk-size", chunk});
      EXPECT_EQ(RunProgram(With({"encode"}, options), bytes).out, written);
      const Result decoded = RunProgram(With({"decode"}, options), faulty);
      EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
      EXPECT_EQ(decoded.out, expected);
      EXPECT_NE(decoded.err.find(counted), std::string::npos) << decoded.err;
    }
  }
}

struct Named {
  const char* form;
  std::string input;
  std::string named;  // what the message says of the first piece named
};

const std::vector<Named> kNamed = {
    {"signed", "-42,-129,-48",
     "the piece '-129' at offset 4 is not one byte of --form signed: its number is outside -128 "
     "to 127 (read as -129)"},
    {"signed", "[-42, 128]", "the piece ' 128]' at offset 5"},
    {"signed", "-42 -48",
     "the piece '-42 -48' at offset 0 is not one byte of --form signed: more "
     "follows its byte"},
    {"signed", "-42,0",
     "the piece '0' at offset 4 is not one byte of --form signed: it stands for "
     "a zero byte"},
    {"hex", "d6 zz d0",
     "the piece 'zz' at offset 3 is not one byte of --form hex: it holds none "
     "of the form's bytes"},
    {"hex", "d6d", "the piece 'd' at offset 2"},
    {"hex", "d6:00:d0", "the piece '00' at offset 3 is not one byte of --form hex: it stands for"},
    {"0x", "0xd6, 0x1FF",
     "the piece ' 0x1FF' at offset 5 is not one byte of --form 0x: its number "
     "is past 0xff (read as 0x1ff)"},
    {"0x", "{0xd6, d0}", "the piece ' d0}' at offset 6"},
    {"escape", "\\xd6abc",
     "the piece '\\xd6abc' at offset 0 is not one byte of --form escape: "
     "more follows its byte"},
    {"escape", "\\xd6\\x00", "the piece '\\x00' at offset 4"},
};

std::string NamedPrefix(const Named& named, const std::string& name) {
  return name + ": " + named.named;
}

// Lenient: the core's reading, and a warning naming the first piece (none
// with -q); --strict: status 2, and the same piece named.
TEST(Forms, NameWhatTheyDoNotRead) {
  for (const Named& named : kNamed) {
    SCOPED_TRACE(named.input);
    const Form form = *FormNamed(named.form);
    const Result lenient = RunProgram({"decode", "--form", named.form}, named.input);
    EXPECT_EQ(lenient.exitStatus, 0) << lenient.err;
    EXPECT_EQ(lenient.out, DecodeInForm(form, named.input));
    EXPECT_TRUE(IsOneLine(lenient.err)) << lenient.err;
    EXPECT_NE(lenient.err.find("the first: " + named.named), std::string::npos) << lenient.err;
    EXPECT_EQ(lenient.err.find("looks like"), std::string::npos) << lenient.err;
    EXPECT_EQ(RunProgram({"decode", "-q", "--form", named.form}, named.input).err, "");

    const Result strict = RunProgram({"decode", "--strict", "--form", named.form}, named.input);
    EXPECT_EQ(strict.exitStatus, 2);
    EXPECT_TRUE(IsOneLine(strict.err)) << strict.err;
    EXPECT_EQ(strict.err.find("bytesettext: " + NamedPrefix(named, "standard input")), 0u)
        << strict.err;
  }
}

struct Hint {
  std::string input;
  const char* form;  // the --form decimal's warning names
  const char* like;
  std::string bytes;  // what that form reads
};

const std::vector<Hint> kHints = {
    {"[-42, -48, -50, -60]", "signed", "Java's signed bytes", "\xD6\xD0\xCE\xC4"},
    {"-42,-48,97", "signed", "Java's signed bytes",
     "\xD6\xD0"
     "a"},
    {"d6 d0 ce c4", "hex", "a hex dump", "\xD6\xD0\xCE\xC4"},
    {"0xD6, 0xD0", "0x", "an array of 0x numbers", "\xD6\xD0"},
    {"{0xd6,0xd0,}", "0x", "an array of 0x numbers", "\xD6\xD0"},
    {"b'\\xd6\\xd0'", "escape", "\\x escapes", "\xD6\xD0"},
};

// Decimal reads what it always read, and the warning (and --strict's
// refusal) names the form the text looks like; that form reads it.
TEST(Forms, DecimalPointsToTheFormItsPiecesLookLike) {
  for (const Hint& hint : kHints) {
    SCOPED_TRACE(hint.input);
    const std::string pointer =
        std::string("the text looks like ") + hint.like + ": --form " + hint.form + " reads it";
    const Result lenient = RunProgram({"decode"}, hint.input);
    EXPECT_EQ(lenient.exitStatus, 0) << lenient.err;
    EXPECT_EQ(lenient.out, DecodeByteSetText(hint.input));
    EXPECT_NE(lenient.err.find(pointer), std::string::npos) << lenient.err;
    const Result strict = RunProgram({"decode", "--strict"}, hint.input);
    EXPECT_EQ(strict.exitStatus, 2);
    EXPECT_NE(strict.err.find(pointer), std::string::npos) << strict.err;
    const Result inForm = RunProgram({"decode", "--strict", "--form", hint.form}, hint.input);
    EXPECT_EQ(inForm.exitStatus, 0) << inForm.err;
    EXPECT_EQ(inForm.out, hint.bytes);
  }
  // Pieces that look like no other form point nowhere.
  for (const std::string input : {"97,x,98", "97 98", "97,256"}) {
    EXPECT_EQ(RunProgram({"decode"}, input).err.find("looks like"), std::string::npos) << input;
  }
}

TEST(Forms, AnUnknownNameIsAUsageErrorThatListsTheNames) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"encode", "--form", "Hex"},
        std::vector<std::string>{"decode", "--form=java"},
        std::vector<std::string>{"decode", "--form", "hex", "--form", "hex"},
        std::vector<std::string>{"encode", "--form"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const Result result = RunProgram(arguments, "97");
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(IsOneLine(result.err)) << result.err;
  }
  const std::string err = RunProgram({"encode", "--form", "Hex"}).err;
  for (const FormFacts& facts : Forms()) {
    EXPECT_NE(err.find(std::string(facts.name)), std::string::npos) << err;
  }
}

// A zero byte in the input ends it in every form, as in decimal.
TEST(Forms, AZeroByteInTheInputIsRefusedInEveryForm) {
  for (const FormFacts& facts : Forms()) {
    SCOPED_TRACE(facts.name);
    const std::string input = std::string("ab\0c", 4);
    EXPECT_EQ(RunProgram(With({"encode"}, FormOption(facts)), input).exitStatus, 2);
    const Result decoded =
        RunProgram(With({"decode"}, FormOption(facts)), EncodeInForm(facts.form, "ab") + '\0');
    EXPECT_EQ(decoded.exitStatus, 2);
    EXPECT_NE(decoded.err.find("zero byte at offset"), std::string::npos) << decoded.err;
  }
}

}  // namespace
}  // namespace plimsett::cli_test
