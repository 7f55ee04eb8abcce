// The flat tables on a small code page of their own: conversions both ways,
// refusals where they begin, ASCII runs of every length around the vectors
// that copy them, and the room the callers promise and nothing past it.
// Then each path of them, vector and scalar, on the real double-byte code
// pages against a reference written apart from them.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "encodings/flat_code_page.h"
#include "tests/encodings/code_page_reference.h"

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

// The real code pages' tables, read once each, with what texts of them are
// made of.
struct RealCodePage {
  reference::CodePageTables tables;
  FlatCodePage flat;
  std::vector<char16_t> pairForms;     // characters written as two bytes
  std::vector<char16_t> singleForms;   // non-ASCII characters written as one
  std::vector<char16_t> formless;      // characters without a form
  std::vector<std::uint16_t> pairs;    // double-byte codes that are characters
  std::vector<std::uint16_t> singles;  // non-ASCII single bytes that are
  std::vector<std::string> uncoded;    // codes that are no character
};

const RealCodePage& RealCodePageOf(unsigned number) {
  static std::map<unsigned, RealCodePage> pages;
  auto found = pages.find(number);
  if (found != pages.end()) return found->second;
  RealCodePage page{reference::ReadCodePage(number), {}, {}, {}, {}, {}, {}, {}};
  page.flat = reference::FlatOf(page.tables);
  for (const char16_t c : page.tables.formed) {
    if (c < 0x80) continue;
    (page.tables.form[c] > 0xFF ? page.pairForms : page.singleForms).push_back(c);
  }
  for (char16_t c = 0x80; c < 0xD800; c += 7) {
    if (page.tables.form[c] == FlatCodePage::kNoForm) page.formless.push_back(c);
  }
  for (const std::uint16_t code : page.tables.codes)
    (code > 0xFF ? page.pairs : page.singles).push_back(code);
  for (unsigned code = 0x80; code < 0x10000; ++code) {
    const bool lead = page.tables.lead[code >> 8];
    const bool pair = code > 0xFF;
    if (pair != lead || (!pair && page.tables.lead[code])) continue;
    if (page.tables.character[code] != FlatCodePage::kNoCharacter) continue;
    if (pair && code % 17 != 0) continue;  // enough of them
    page.uncoded.push_back(pair ? std::string{static_cast<char>(code >> 8), static_cast<char>(code)}
                                : std::string(1, static_cast<char>(code)));
  }
  return pages.emplace(number, std::move(page)).first->second;
}

// Each path of the flat tables: the vector paths, which a processor or
// build may lack, and the scalar walk, which every build has.
struct BlocksPath {
  const char* name;
  detail::FromUtf8Blocks (*encoding)();
  detail::ToUtf8Blocks (*decoding)();
  bool vectors;
};

void PrintTo(const BlocksPath& path, std::ostream* out) { *out << path.name; }

detail::FromUtf8Blocks NoEncodingBlocks() { return nullptr; }
detail::ToUtf8Blocks NoDecodingBlocks() { return nullptr; }

const BlocksPath kBlocksPaths[] = {
    {"Avx512", detail::Avx512FromUtf8Blocks, detail::Avx512ToUtf8Blocks, true},
    {"ScalarWalk", NoEncodingBlocks, NoDecodingBlocks, false},
};

class FlatPaths : public testing::TestWithParam<std::tuple<BlocksPath, unsigned>> {
 protected:
  void SetUp() override {
    const BlocksPath& path = std::get<0>(GetParam());
    if (path.vectors && path.encoding() == nullptr) {
      GTEST_SKIP() << "not run: this processor or build has no " << path.name << " path";
    }
    try {
      page_ = &RealCodePageOf(std::get<1>(GetParam()));
    } catch (const std::exception& unavailable) {
      GTEST_SKIP() << "not run: " << unavailable.what();
    }
  }
  const RealCodePage* page_ = nullptr;
};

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

// `convert(out)`, given `room` bytes, writes what the reference wrote and
// refuses where it refused (`expected`, `wrote`).
template <typename Convert>
void SameAsReference(const Converted& expected, const std::string& wrote, std::size_t room,
                     Convert convert) {
  Converted got;
  const std::string written = Written(room, &got, convert);
  EXPECT_EQ(got.refusedAt, expected.refusedAt);
  if (expected.refusedAt == kNothingRefused) {
    EXPECT_EQ(got.written, expected.written);
    EXPECT_TRUE(written == wrote) << "the bytes differ from the reference's";
  }
}

// Runs of ASCII of every length and of characters of two bytes in the code
// page, now and then one of a single byte that is no ASCII, and a
// character without a form at a random place in half of them: the path
// writes what the reference writes and refuses where it refuses.
TEST_P(FlatPaths, EncodesAsTheReference) {
  const RealCodePage& page = *page_;
  const detail::FromUtf8Blocks blocks = std::get<0>(GetParam()).encoding();
  std::mt19937 random(54936 + std::get<1>(GetParam()));
  const auto pick = [&](const auto& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 3000; ++round) {
    std::u16string characters;
    // Now and then longer than the vector path's batch of 4096 bytes, and
    // then only ASCII and characters of two bytes, so that whole batches
    // are taken.
    const bool batches = round % 40 == 0;
    const std::size_t length = batches ? 3000 + random() % 5000 : random() % 700;
    while (characters.size() < length) {
      const std::size_t ascii = random() % (random() % 3 == 0 ? 70 : 6);
      for (std::size_t k = 0; k < ascii; ++k)
        characters += static_cast<char16_t>(0x20 + random() % 0x5F);
      const std::size_t pairs = random() % (random() % 3 == 0 ? 40 : 8);
      for (std::size_t k = 0; k < pairs; ++k) characters += pick(page.pairForms);
      if (batches) continue;
      if (random() % 8 == 0 && !page.singleForms.empty()) characters += pick(page.singleForms);
    }
    std::string text;
    for (const char16_t c : characters) text += reference::Utf8Of(c);
    if (!batches && random() % 2 == 0) {
      const std::size_t at = random() % (text.size() + 1);
      // At the start of a character: after ASCII or a whole sequence.
      std::size_t start = at;
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      text.insert(start, random() % 4 == 0 ? std::string("\xF0\x9F\x98\x80")
                                           : reference::Utf8Of(pick(page.formless)));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    std::string wrote;
    const Converted expected = reference::FromUtf8(page.tables, text, wrote);
    SameAsReference(expected, wrote, text.size(),
                    [&](char* out) { return page.flat.FromUtf8With(blocks, text, out); });
    if (HasFailure()) return;
  }
}

// Runs of ASCII of every length and of double-byte characters (second
// bytes of every value, lead bytes among them), now and then a single byte
// that is no ASCII, and now and then a code that is no character.
TEST_P(FlatPaths, DecodesAsTheReference) {
  const RealCodePage& page = *page_;
  const detail::ToUtf8Blocks blocks = std::get<0>(GetParam()).decoding();
  std::mt19937 random(45936 + std::get<1>(GetParam()));
  const auto pick = [&](const auto& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const bool batches = round % 40 == 0;
    const std::size_t length = batches ? 8000 + random() % 12000 : random() % 700;
    while (bytes.size() < length) {
      const std::size_t ascii = random() % (random() % 3 == 0 ? 70 : 6);
      for (std::size_t k = 0; k < ascii; ++k) bytes += static_cast<char>(0x20 + random() % 0x5F);
      const std::size_t pairs = random() % (random() % 3 == 0 ? 40 : 8);
      for (std::size_t k = 0; k < pairs; ++k) {
        const std::uint16_t code = pick(page.pairs);
        bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
      }
      if (batches) continue;
      if (random() % 8 == 0 && !page.singles.empty())
        bytes += static_cast<char>(pick(page.singles));
      if (random() % 200 == 0) bytes += pick(page.uncoded);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    std::string wrote;
    const Converted expected = reference::ToUtf8(page.tables, bytes, wrote);
    SameAsReference(expected, wrote, 3 * bytes.size(),
                    [&](char* out) { return page.flat.ToUtf8With(blocks, bytes, out); });
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(, FlatPaths,
                         testing::Combine(testing::ValuesIn(kBlocksPaths),
                                          testing::ValuesIn(reference::DoubleByteCodePages())),
                         [](const testing::TestParamInfo<std::tuple<BlocksPath, unsigned>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::to_string(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace plimsett::encodings
