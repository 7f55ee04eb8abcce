// The flat tables on a small code page of their own: conversions both ways,
// refusals where they begin, ASCII runs of every length around the vectors
// that copy them, and the room the callers promise and nothing past it.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/flat_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {
namespace {

// ASCII as it is; A0 is U+00A0; lead byte 81 with 40, 41, the comma, A0
// and 81 as second bytes; 80 is no character. With `yen`, 5C is U+00A5 instead, so
// ASCII does not stay as it is.
FlatCodePage SmallCodePage(bool yen = false) {
  FlatCodePage page;
  for (char16_t c = 0; c < 0x80; ++c) {
    page.SetCharacter(c, c);
    page.SetForm(c, c);
  }
  if (yen) {
    page.SetCharacter(0x5C, 0xA5);
    page.SetForm(0x5C, FlatCodePage::kNoForm);
    page.SetForm(0xA5, 0x5C);
  }
  page.SetLeadByte(0x81);
  const std::pair<std::uint16_t, char16_t> characters[] = {{0xA0, 0x00A0},   {0x8140, 0x4E00},
                                                           {0x8141, 0x4E01}, {0x812C, 0x4E02},
                                                           {0x81A0, 0x4E03}, {0x8181, 0x4E04}};
  for (const auto& [code, character] : characters) {
    page.SetCharacter(code, character);
    page.SetForm(character, code);
  }
  return page;
}

struct Case {
  std::string in;
  std::string out;  // when nothing is refused
  std::size_t refusedAt = kNothingRefused;
};

std::string Decoded(const FlatCodePage& page, std::string_view bytes, Converted* converted) {
  // Exactly the room ToUtf8 is promised, and a guard after it.
  std::vector<char> out(3 * bytes.size() + 16, '\x5A');
  *converted = page.ToUtf8(bytes, out.data());
  for (std::size_t i = 3 * bytes.size(); i < out.size(); ++i) {
    EXPECT_EQ(out[i], '\x5A') << "written past the room, at " << i;
  }
  return std::string(out.data(), converted->refusedAt == kNothingRefused ? converted->written : 0);
}

std::string Encoded(const FlatCodePage& page, std::string_view text, Converted* converted) {
  std::vector<char> out(text.size() + 16, '\x5A');
  *converted = page.FromUtf8(text, out.data());
  for (std::size_t i = text.size(); i < out.size(); ++i) {
    EXPECT_EQ(out[i], '\x5A') << "written past the room, at " << i;
  }
  return std::string(out.data(), converted->refusedAt == kNothingRefused ? converted->written : 0);
}

TEST(FlatCodePage, Decodes) {
  const FlatCodePage page = SmallCodePage();
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\x81\x40", "\xE4\xB8\x80"},
      {"a\x81\x41"
       "b\xA0",
       "a\xE4\xB8\x81"
       "b\xC2\xA0"},
      {"\x81\x2C", "\xE4\xB8\x82"},  // a comma as second byte belongs to its character
      {"ab\x80", "", 2},
      {"a\x81\x42", "", 1},  // a pair without a character
      {"\x81\x40\xFF", "", 2},
  };
  for (const Case& c : cases) {
    Converted converted;
    EXPECT_EQ(Decoded(page, c.in, &converted), c.out) << c.in;
    EXPECT_EQ(converted.refusedAt, c.refusedAt) << c.in;
  }
}

TEST(FlatCodePage, Encodes) {
  const FlatCodePage page = SmallCodePage();
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xE4\xB8\x80", "\x81\x40"},
      {"a\xE4\xB8\x81"
       "b\xC2\xA0",
       "a\x81\x41"
       "b\xA0"},
      {"ab\xC2\xA1", "", 2},                     // no form
      {"a\xE4\xB8\x80\xF0\x9F\x98\x80", "", 4},  // past U+FFFF: no form
  };
  for (const Case& c : cases) {
    Converted converted;
    EXPECT_EQ(Encoded(page, c.in, &converted), c.out) << c.in;
    EXPECT_EQ(converted.refusedAt, c.refusedAt) << c.in;
  }
}

// Runs of ASCII of every length before and after a character of two bytes,
// and a refused byte after them: copied whole, and refused where it is.
TEST(FlatCodePage, AsciiRunsOfEveryLength) {
  const FlatCodePage page = SmallCodePage();
  for (std::size_t before = 0; before < 80; ++before) {
    for (std::size_t after = 0; after < 40; after += 3) {
      const std::string head(before, 'x');
      const std::string tail(after, 'y');
      Converted converted;
      EXPECT_EQ(Decoded(page, head + "\x81\x40" + tail, &converted), head + "\xE4\xB8\x80" + tail);
      EXPECT_EQ(Encoded(page, head + "\xE4\xB8\x80" + tail, &converted), head + "\x81\x40" + tail);
      Decoded(page, head + tail + "\x80", &converted);
      EXPECT_EQ(converted.refusedAt, before + after);
      Encoded(page, head + tail + "\xC2\xA1", &converted);
      EXPECT_EQ(converted.refusedAt, before + after);
    }
  }
}

// Long texts where ASCII and other characters take turns at random, as the
// blocks of 64 bytes see them, with a refusal at a random place in some.
TEST(FlatCodePage, MixedTexts) {
  const FlatCodePage page = SmallCodePage();
  const std::pair<std::string, std::string> pieces[] = {
      {"a", "a"},
      {"bcdefghijklmnopqrstuvwxyz", "bcdefghijklmnopqrstuvwxyz"},
      {"\x81\x40", "\xE4\xB8\x80"},
      {"\x81\x2C", "\xE4\xB8\x82"},
      {"\xA0", "\xC2\xA0"},
      {"\x81\xA0", "\xE4\xB8\x83"},
      {"\x81\x81", "\xE4\xB8\x84"}};
  std::mt19937 random(936);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    std::string utf8;
    const std::size_t length = random() % 600;
    while (bytes.size() < length) {
      const auto& piece = pieces[random() % std::size(pieces)];
      bytes += piece.first;
      utf8 += piece.second;
    }
    Converted converted;
    ASSERT_EQ(Decoded(page, bytes, &converted), utf8) << "round " << round;
    ASSERT_EQ(Encoded(page, utf8, &converted), bytes) << "round " << round;
    if (random() % 2 == 0) continue;
    // A byte that is no character, and a character that has no form.
    const std::size_t cut = random() % (bytes.size() + 1);
    const std::size_t utf8Cut = Decoded(page, bytes.substr(0, cut), &converted).size();
    if (converted.refusedAt != kNothingRefused) continue;  // cut inside a pair
    Decoded(page, bytes.substr(0, cut) + "\x80" + bytes.substr(cut), &converted);
    ASSERT_EQ(converted.refusedAt, cut) << "round " << round;
    Encoded(page, utf8.substr(0, utf8Cut) + "\xC2\xA1" + utf8.substr(utf8Cut), &converted);
    ASSERT_EQ(converted.refusedAt, utf8Cut) << "round " << round;
  }
}

// Where ASCII does not stay as it is, no run is copied past a byte that
// changes.
TEST(FlatCodePage, AsciiThatChanges) {
  const FlatCodePage page = SmallCodePage(true);
  const std::string path = std::string(40, 'c') + "\\dir\\" + std::string(20, 'f');
  std::string yen = path;
  std::string utf8;
  for (const char c : path) utf8 += c == '\\' ? std::string("\xC2\xA5") : std::string(1, c);
  Converted converted;
  EXPECT_EQ(Decoded(page, path, &converted), utf8);
  EXPECT_EQ(Encoded(page, utf8, &converted), path);
  Encoded(page, path, &converted);
  EXPECT_EQ(converted.refusedAt, 40u);  // the backslash has no form
}

TEST(FlatCodePage, TablesReadBack) {
  const FlatCodePage page = SmallCodePage();
  EXPECT_TRUE(page.IsLeadByte(0x81));
  EXPECT_FALSE(page.IsLeadByte(0xA0));
  EXPECT_EQ(page.CharacterOf(0x8140), u'\u4E00');
  EXPECT_EQ(page.CharacterOf(0x80), FlatCodePage::kNoCharacter);
  EXPECT_EQ(page.FormOf(u'\u4E02'), 0x812C);
  EXPECT_EQ(page.FormOf(u'\u00A1'), FlatCodePage::kNoForm);
}

// A code page as CJK text meets it: U+4E00 to U+5DFF as two bytes each
// (lead bytes 81 to 90, any second byte), and back, but 90 FF is U+00E9;
// U+20AC as the single byte 80, U+00A0 as A0; U+5E00 on has no form, and
// 91 is no character.
FlatCodePage CjkCodePage() {
  FlatCodePage page = SmallCodePage();
  for (unsigned lead = 0x82; lead <= 0x90; ++lead)
    page.SetLeadByte(static_cast<std::uint8_t>(lead));
  for (char16_t c = 0x4E00; c < 0x5E00; ++c) {
    const unsigned n = c - 0x4E00u;
    const auto code = static_cast<std::uint16_t>((0x81 + n / 256) << 8 | (n % 256));
    page.SetForm(c, code);
    page.SetCharacter(code, c);
  }
  page.SetCharacter(0x90FF, 0x00E9);
  page.SetForm(0x20AC, 0x80);
  page.SetCharacter(0x80, 0x20AC);
  return page;
}

struct BlocksPath {
  const char* name;
  detail::FromUtf8Blocks (*encoding)();
  detail::ToUtf8Blocks (*decoding)();
};

class FlatPaths : public testing::TestWithParam<BlocksPath> {};

// What `convert(out)` writes given exactly `room` bytes, and nothing past them.
template <typename Convert>
std::string Written(std::size_t room, Converted* converted, Convert convert) {
  std::vector<char> out(room + 16, '\x5A');
  *converted = convert(out.data());
  for (std::size_t i = room; i < out.size(); ++i) {
    EXPECT_EQ(out[i], '\x5A') << "written past the room, at " << i;
  }
  return std::string(out.data(), converted->refusedAt == kNothingRefused ? converted->written : 0);
}

// `convert(blocks, out)` with the vector path `blocks` writes and refuses
// as it does without one; gives what the path refused.
template <typename Blocks, typename Convert>
std::size_t SameAsScalar(Blocks blocks, std::size_t room, Convert convert) {
  Converted expected;
  Converted got;
  const std::string scalar =
      Written(room, &expected, [&](char* out) { return convert(Blocks{nullptr}, out); });
  EXPECT_EQ(Written(room, &got, [&](char* out) { return convert(blocks, out); }), scalar);
  EXPECT_EQ(got.refusedAt, expected.refusedAt);
  EXPECT_EQ(got.written, expected.written);
  return got.refusedAt;
}

// Runs of ideographs and of ASCII of every length, now and then a
// character of another length or with a code of one byte, and a character
// without a form at a random place in half of them: the vector path writes
// what the scalar walk writes and refuses where it refuses.
TEST_P(FlatPaths, EncodesAsTheScalarWalk) {
  const detail::FromUtf8Blocks blocks = GetParam().encoding();
  if (blocks == nullptr) {
    GTEST_SKIP() << "not run: this processor or build has no " << GetParam().name << " path";
  }
  const FlatCodePage page = CjkCodePage();
  const char16_t others[] = {0x20AC, 0x00A0, 0x4E02};
  std::mt19937 random(54936);
  for (int round = 0; round < 4000; ++round) {
    std::u16string characters;
    // Now and then longer than the vector path's batch of 4096 bytes, and
    // then only ASCII and ideographs, so that whole batches are taken.
    const bool batches = round % 40 == 0;
    const std::size_t length = batches ? 3000 + random() % 5000 : random() % 700;
    while (characters.size() < length) {
      const std::size_t ascii = random() % (random() % 3 == 0 ? 70 : 6);
      for (std::size_t k = 0; k < ascii; ++k)
        characters += static_cast<char16_t>(0x20 + random() % 0x5F);
      const std::size_t cjk = random() % (random() % 3 == 0 ? 40 : 8);
      for (std::size_t k = 0; k < cjk; ++k)
        characters += static_cast<char16_t>(0x4E00 + random() % 0x1000);
      if (batches) continue;
      if (random() % 8 == 0) characters += others[random() % std::size(others)];
    }
    if (!batches && random() % 2 == 0 && !characters.empty()) {
      characters[random() % characters.size()] = static_cast<char16_t>(0x5E00 + random() % 0x100);
    }
    std::string text;
    for (const char16_t c : characters) {
      char utf8[4];
      text.append(utf8, EncodeUtf8(c, utf8));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    SameAsScalar(blocks, text.size(), [&](detail::FromUtf8Blocks path, char* out) {
      return page.FromUtf8With(path, text, out);
    });
    if (HasFailure()) return;
  }
}

// Runs of double-byte characters (second bytes of every value, lead bytes
// among them) and of ASCII of every length, now and then a single byte
// that is no ASCII or a character of two bytes of UTF-8, and a byte that
// is no character at a random place in half of them.
TEST_P(FlatPaths, DecodesAsTheScalarWalk) {
  const detail::ToUtf8Blocks blocks = GetParam().decoding();
  if (blocks == nullptr) {
    GTEST_SKIP() << "not run: this processor or build has no " << GetParam().name << " path";
  }
  const FlatCodePage page = CjkCodePage();
  const std::string others[] = {"\x80", "\xA0", "\x90\xFF", "\x81\x81", "\x90\x90"};
  std::mt19937 random(45936);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    // Now and then longer than the vector path's batch of 4096 bytes, and
    // then only ASCII and pairs, so that whole batches are taken.
    const bool batches = round % 40 == 0;
    const std::size_t length = batches ? 8000 + random() % 12000 : random() % 700;
    std::size_t bad = std::string::npos;
    while (bytes.size() < length) {
      const std::size_t ascii = random() % (random() % 3 == 0 ? 70 : 6);
      for (std::size_t k = 0; k < ascii; ++k) bytes += static_cast<char>(0x20 + random() % 0x5F);
      const std::size_t pairs = random() % (random() % 3 == 0 ? 40 : 8);
      for (std::size_t k = 0; k < pairs; ++k) {
        // 81 is no lead byte.
        bytes += static_cast<char>(batches ? 0x82 + random() % 0x0F : 0x81 + random() % 0x10);
        bytes += static_cast<char>(random() % 0x100);
      }
      if (batches) continue;
      if (random() % 8 == 0) bytes += others[random() % std::size(others)];
      if (random() % 100 == 0 && bad == std::string::npos) {
        bad = bytes.size();
        bytes += '\x91';
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t refusedAt = SameAsScalar(
        blocks, 3 * bytes.size(),
        [&](detail::ToUtf8Blocks path, char* out) { return page.ToUtf8With(path, bytes, out); });
    if (bad != std::string::npos) {
      EXPECT_EQ(refusedAt, bad);
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    , FlatPaths,
    testing::Values(BlocksPath{"Avx512", detail::Avx512FromUtf8Blocks, detail::Avx512ToUtf8Blocks}),
    [](const testing::TestParamInfo<BlocksPath>& path) { return std::string(path.param.name); });

}  // namespace
}  // namespace plimsett::encodings
