// 64 MiB through bytesettext in a few MiB of memory: four times the bound
// below, so a program that keeps its input or output whole cannot stay
// under it. The input is one block sent over and over, so neither side
// needs the whole of it; the output is checked byte for byte as it streams
// back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "core/byte_set_text.h"
#include "tests/cli/child_process.h"
#include "tests/support/random_texts.h"

namespace plimsett::cli_test {
namespace {

constexpr std::uint64_t kInputBytes = std::uint64_t{64} << 20;
// Loose on purpose: the program keeps well under it, a program that keeps
// its input or output whole overshoots it by far.
constexpr long kMemoryBoundKiB = 16 * 1024;

// Compares a stream against `pattern` repeated, starting at `phase`.
class RepeatingPattern {
 public:
  RepeatingPattern(std::string pattern, std::size_t phase)
      : pattern_(std::move(pattern)), phase_(phase) {}

  void Check(std::string_view piece) {
    count_ += piece.size();
    while (!piece.empty() && matches_) {
      const std::size_t length = std::min(piece.size(), pattern_.size() - phase_);
      matches_ = piece.substr(0, length) == std::string_view(pattern_).substr(phase_, length);
      piece.remove_prefix(length);
      phase_ = (phase_ + length) % pattern_.size();
    }
  }
  bool matches() const { return matches_; }
  std::uint64_t count() const { return count_; }

 private:
  std::string pattern_;
  std::size_t phase_;
  std::uint64_t count_ = 0;
  bool matches_ = true;
};

// Mixed ASCII and double-byte text, as a Chinese document would have.
Text MixedBlock(std::size_t length) {
  std::mt19937 rng(1);
  return test_support::RandomText(rng, test_support::TextKind::kDoubleByte, length);
}

Result Stream(const std::string& command, const std::string& block, std::uint64_t repeats,
              RepeatingPattern& expected, const std::string& option = {}) {
  std::uint64_t sent = 0;
  Launch launch;
  launch.arguments = {command};
  if (!option.empty()) launch.arguments.push_back(option);
  launch.source = [&]() -> std::string_view {
    return sent++ < repeats ? block : std::string_view();
  };
  launch.sink = [&](std::string_view piece) { expected.Check(piece); };
  launch.measurePeakMemory = true;
  return RunProgram(launch);
}

// Streams `block` `repeats` times through `command`: the output must
// follow `expected` for `count` bytes, in bounded memory.
void ExpectStreamedInBoundedMemory(const std::string& command, const std::string& block,
                                   std::uint64_t repeats, RepeatingPattern& expected,
                                   std::uint64_t count, const std::string& option = {}) {
  const Result result = Stream(command, block, repeats, expected, option);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(expected.matches());
  EXPECT_EQ(expected.count(), count);
  EXPECT_LT(result.peakMemoryKiB, kMemoryBoundKiB);
  std::printf("peak memory of bytesettext: %ld KiB\n", result.peakMemoryKiB);
}

// A mixed text in UTF-8 and the same text in code page 936, from a few
// characters whose bytes there are known.
struct TwoForms {
  std::string utf8;
  std::string cp936;
};

TwoForms MixedUtf8Block(std::size_t characters) {
  static const std::pair<const char*, const char*> kCharacters[] = {
      {"中", "\xD6\xD0"}, {"文", "\xCE\xC4"}, {"，", "\xA3\xAC"}, {"。", "\xA1\xA3"}, {"€", "\x80"},
      {"a", "a"},         {"Z", "Z"},         {" ", " "},         {"\r\n", "\r\n"},
  };
  std::mt19937 rng(936);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 1);
  TwoForms block;
  for (std::size_t i = 0; i < characters; ++i) {
    const auto& [utf8, cp936] = kCharacters[pick(rng)];
    block.utf8 += utf8;
    block.cp936 += cp936;
  }
  return block;
}

TEST(LargeInput, Encodes64MiBInBoundedMemory) {
  const Text block = MixedBlock(1 << 20);
  const std::uint64_t repeats = kInputBytes / block.size();
  // The output is the block's byte-set text, then "," and it again, and so
  // on: the pattern "," + text, entered after its comma.
  std::string period = ",";
  period += EncodeByteSetText(block);
  RepeatingPattern expected(period, 1);

  ExpectStreamedInBoundedMemory("encode", block, repeats, expected, repeats * period.size() - 1);
}

TEST(LargeInput, Decodes64MiBInBoundedMemory) {
  const Text text = MixedBlock(300 * 1024);
  const std::string block = EncodeByteSetText(text) + ",";
  const std::uint64_t repeats = kInputBytes / block.size();
  RepeatingPattern expected(text, 0);

  ExpectStreamedInBoundedMemory("decode", block, repeats, expected, repeats * text.size());
}

// With --code-page the UTF-8 text goes through code page 936 on its way,
// in chunks just as well.
TEST(LargeInput, Encodes64MiBOfUtf8InBoundedMemory) {
  const TwoForms block = MixedUtf8Block(400 * 1024);
  const std::uint64_t repeats = kInputBytes / block.utf8.size();
  std::string period = ",";
  period += EncodeByteSetText(block.cp936);
  RepeatingPattern expected(period, 1);

  ExpectStreamedInBoundedMemory("encode", block.utf8, repeats, expected,
                                repeats * period.size() - 1, "--code-page=936");
}

TEST(LargeInput, Decodes64MiBToUtf8InBoundedMemory) {
  const TwoForms text = MixedUtf8Block(100 * 1024);
  const std::string block = EncodeByteSetText(text.cp936) + ",";
  const std::uint64_t repeats = kInputBytes / block.size();
  RepeatingPattern expected(text.utf8, 0);

  ExpectStreamedInBoundedMemory("decode", block, repeats, expected, repeats * text.utf8.size(),
                                "--code-page=936");
}

}  // namespace
}  // namespace plimsett::cli_test
