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

}  // namespace
}  // namespace plimsett::encodings
