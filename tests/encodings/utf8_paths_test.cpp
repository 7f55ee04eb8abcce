// Every vector path of the UTF-8 check gives what the reference gives, on
// the mistakes UTF-8 can have, placed at every offset around the 64-byte
// blocks the vectors read, and on random texts. A path this processor or
// build does not have is skipped, with the reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/utf8.h"
#include "encodings/utf8_vectors.h"

namespace plimsett::encodings {
namespace {

struct Path {
  const char* name;
  detail::Utf8Prefix (*get)();
};

const Path kPaths[] = {{"Avx2", detail::Avx2Utf8Prefix}, {"Avx512", detail::Avx512Utf8Prefix}};

std::string Describe(const Utf8Scan& scan) {
  const char* stops[] = {"end", "incomplete", "invalid"};
  return "valid " + std::to_string(scan.valid) + ", " + stops[static_cast<int>(scan.stop)] +
         ", length " + std::to_string(scan.length);
}

class Utf8Paths : public testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    prefix_ = GetParam().get();
    if (prefix_ == nullptr) {
      GTEST_SKIP() << "not run: this processor or build has no " << GetParam().name
                   << " path for the UTF-8 check";
    }
  }

  // The path's answer is the reference's, and its prefix is a start of
  // whole sequences that the reference finds well formed.
  void ExpectSame(std::string_view text, const std::string& what) {
    const Utf8Scan expected = ScanUtf8Reference(text);
    const Utf8Scan got = detail::ScanUtf8With(prefix_, text);
    ASSERT_EQ(Describe(got), Describe(expected)) << what;
    const std::size_t whole =
        prefix_(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ASSERT_LE(whole, expected.valid) << what;
    ASSERT_EQ(ScanUtf8Reference(text.substr(0, whole)).stop, Utf8Scan::Stop::kEnd) << what;
  }

  detail::Utf8Prefix prefix_ = nullptr;
};

// Sequences that are well formed at the edges of what is allowed, and every
// kind of mistake: overlong forms, surrogates, values past U+10FFFF, bytes
// that start nothing, continuation bytes alone, and sequences cut short.
const std::vector<std::string> kSequences = {
    "\xC2\x80",
    "\xDF\xBF",
    "\xE0\xA0\x80",
    "\xED\x9F\xBF",
    "\xEE\x80\x80",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF4\x8F\xBF\xBF",
    "\xE4\xB8\xAD",
    "\xC0\x80",
    "\xC1\xBF",
    "\xE0\x80\x80",
    "\xE0\x9F\xBF",
    "\xF0\x80\x80\x80",
    "\xF0\x8F\xBF\xBF",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xF7\xBF\xBF\xBF",
    "\xF8\x88\x80\x80\x80",
    "\xFE",
    "\xFF",
    "\x80",
    "\xBF",
    "\x80\x80",
    "\xC3",
    "\xE4\xB8",
    "\xE4",
    "\xF0\x9F\x98",
    "\xF0\x9F",
    "\xF0",
    "\xC3\x41",
    "\xE4\xB8\x41",
    "\xF0\x9F\x98\x41",
    "\xC3\xC3\xA9",
    "\xE4\xE4\xB8\xAD",
};

// Each sequence after every number of bytes of ASCII, and of a three-byte
// character and ASCII, across two blocks, with ASCII or a character after
// it, or at the very end.
TEST_P(Utf8Paths, EveryMistakeAtEveryOffset) {
  for (const std::string& sequence : kSequences) {
    for (std::size_t before = 0; before < 200; ++before) {
      for (const char* filler : {"a",
                                 "\xE4\xB8\xAD"
                                 "b"}) {
        std::string text;
        while (text.size() < before) text += filler;
        text.resize(before, 'a');  // a cut character is one more mistake
        text += sequence;
        for (const std::string& after : {std::string(), std::string(70, 'z'),
                                         std::string("\xE4\xB8\xAD") + std::string(80, 'y')}) {
          ExpectSame(text + after, "a sequence after " + std::to_string(before) + " bytes");
        }
      }
    }
  }
}

// Random texts of well-formed characters of every length, with a few bytes
// changed or cut out, of every length from 0 to past several blocks.
TEST_P(Utf8Paths, RandomTexts) {
  std::mt19937 random(19);
  const char32_t ranges[][2] = {
      {0x01, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const std::size_t length = random() % 400;
    while (text.size() < length) {
      const auto& range = ranges[random() % 5];
      char utf8[4];
      const auto c = static_cast<char32_t>(range[0] + random() % (range[1] - range[0] + 1));
      text.append(utf8, EncodeUtf8(c, utf8));
    }
    for (auto change = random() % 3; change > 0 && !text.empty(); --change) {
      const std::size_t at = random() % text.size();
      if (random() % 2 == 0) {
        text[at] = static_cast<char>(random());
      } else {
        text.erase(at, 1);
      }
    }
    ExpectSame(text, "round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(, Utf8Paths, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<Path>& path) { return path.param.name; });

}  // namespace
}  // namespace plimsett::encodings
