// Code page 54936 (GB18030-2022) through the stream: the points where the
// editions differ, the edges of each kind of code, refusals with what and
// where, the rooms the callers make, and chunk boundaries anywhere. The
// whole mapping is compared with Java's and glibc's by gb18030/oracle_test.py.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "encodings/gb18030.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {
namespace {

std::string Utf8(char32_t c) {
  char bytes[4];
  return std::string(bytes, EncodeUtf8(c, bytes));
}

// Converts `input` cut into chunks at `cuts`, each chunk in a room of
// exactly the size the converter promises, followed by guard bytes that
// must stay as they are.
template <typename Converter>
std::string Convert(std::string_view input, const std::vector<std::size_t>& cuts = {}) {
  CodePage page(kGb18030CodePage);
  Converter converter(page);
  std::string out;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : input.size();
    const std::string chunk(input.substr(from, to - from));
    constexpr std::size_t kGuard = 16;
    std::string room(converter.MaxOutput(chunk.size()) + kGuard, '\x5A');
    std::size_t written;
    if constexpr (requires { converter.Encode(chunk, room.data()); }) {
      written = converter.Encode(chunk, room.data());
    } else {
      written = converter.Decode(chunk, room.data());
    }
    EXPECT_EQ(room.substr(room.size() - kGuard), std::string(kGuard, '\x5A'))
        << "wrote past its room for a chunk of " << chunk.size() << " bytes";
    out.append(room.data(), written);
    from = to;
  }
  converter.Finish();
  return out;
}

std::string Encode(std::string_view text) { return Convert<CodePageEncoder>(text); }
std::string Decode(std::string_view bytes) { return Convert<CodePageDecoder>(bytes); }

// The message of a refusal, or "" where there is none.
template <typename Converter>
std::string Refusal(std::string_view input, const std::vector<std::size_t>& cuts = {}) {
  try {
    Convert<Converter>(input, cuts);
  } catch (const Unconvertible& refusal) {
    return refusal.what();
  }
  return "";
}

// Characters and their forms: the moves of the 2022 edition, the edges of
// each range, and the points where others answer otherwise.
struct Point {
  char32_t character;
  std::string form;
};
const std::vector<Point> kPoints = {
    {0x7F, "\x7F"},
    {0x80, "\x81\x30\x81\x30"},  // the first four-byte code
    {0xA4, "\xA1\xE8"},
    {0x20AC, "\xA2\xE3"},  // not 80, a lone byte of the browsers
    {0x3000, "\xA1\xA1"},
    {0xE5E5, "\xA3\xA0"},  // browsers decode A3 A0 to U+3000
    {0xFE10, "\xA6\xD9"},  // moved from the private use area in 2022
    {0xFE19, "\xA6\xF3"},
    {0x9FB4, "\xFE\x59"},
    {0x9FBB, "\xFE\xA0"},
    {0xE78D, "\x84\x31\x82\x36"},  // the old form of U+FE10, private use now
    {0xE81E, "\x82\x35\x90\x37"},  // the old form of U+9FB4
    {0xE000, "\xAA\xA1"},          // user-defined, two bytes
    {0xE4C6, "\xA1\x40"},
    {0xFFFF, "\x84\x31\xA4\x39"},  // the last four-byte code of the plane
    {0x10000, "\x90\x30\x81\x30"},
    {0x1F600, "\x94\x39\xFC\x36"},  // an emoji
    {0x20000, "\x95\x32\x82\x36"},  // Extension B
    {0x30000, "\x9A\x34\x84\x32"},  // Extension G
    {0x10FFFF, "\xE3\x32\x9A\x35"},
};

TEST(Gb18030, EncodesAndDecodesTheEditionsPointsAndEdges) {
  for (const Point& point : kPoints) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(point.character));
    EXPECT_EQ(Encode(Utf8(point.character)), point.form);
    EXPECT_EQ(Decode(point.form), Utf8(point.character));
  }
}

TEST(Gb18030, RefusesWhatIsNoCharacterNamingItsBytesAndOffset) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\x80", "byte 80 at offset 1"},
      {"a\xFF"
       "b",
       "byte FF at offset 1"},
      {"ab\x81", "byte 81 at offset 2"},        // a lead byte at the end
      {"\x81\x7F", "bytes 81 7F at offset 0"},  // no second byte
      {"\x81\xFF", "bytes 81 FF at offset 0"},
      {"\x81\x30", "bytes 81 30 at offset 0"},  // cut off
      {"\x81\x30\x81", "bytes 81 30 81 at offset 0"},
      {"\x81\x30\x20", "bytes 81 30 20 at offset 0"},          // no third byte
      {"\x81\x30\x81\x41", "bytes 81 30 81 41 at offset 0"},   // no fourth byte
      {"x\x84\x31\xA5\x30", "bytes 84 31 A5 30 at offset 1"},  // past the plane's last
      {"\x8F\x39\xFE\x39", "bytes 8F 39 FE 39 at offset 0"},   // below 90 30 81 30
      {"\xE3\x32\x9A\x36", "bytes E3 32 9A 36 at offset 0"},   // past U+10FFFF
      {"\xFE\x39\xFE\x39", "bytes FE 39 FE 39 at offset 0"},
  };
  for (const auto& [bytes, where] : cases) {
    SCOPED_TRACE(where);
    const bool one = where.starts_with("byte ");
    EXPECT_EQ(Refusal<CodePageDecoder>(bytes),
              where + (one ? " is" : " are") + " no character of code page 54936");
  }
}

// Every character has a form: what refuses an encode is only what is no
// UTF-8, a lone surrogate among it.
TEST(Gb18030, EncodeRefusesOnlyWhatIsNoUtf8) {
  EXPECT_EQ(Refusal<CodePageEncoder>("a\xED\xA0\x80"), "byte ED at offset 1 is not UTF-8");
  EXPECT_EQ(Refusal<CodePageEncoder>("ab\xF0\x9F"), "bytes F0 9F at offset 2 are not UTF-8");
}

// U+0080 to U+07FF are two bytes of UTF-8 and four of GB18030: a chunk of
// them is twice as long in the code page, which a room of the UTF-8's size
// and a little more would not hold (the guard bytes of Convert show it).
TEST(Gb18030, TheEncodersRoomHoldsFormsLongerThanTheUtf8) {
  // U+0080, U+0081 and U+00A5 have no two-byte code.
  std::string text;
  for (int i = 0; i < 300; ++i) text += Utf8(0x80) + Utf8(0x81) + Utf8(0xA5);
  const std::string bytes = Encode(text);
  EXPECT_EQ(bytes.size(), 2 * text.size());
  EXPECT_EQ(Decode(bytes), text);
  EXPECT_EQ(Convert<CodePageEncoder>(text, {1, 2, 10, 100}), bytes);
}

// A text of every kind of code, cut at every place and at every pair of
// places, converts as a whole; so does a refusal, named alike.
TEST(Gb18030, ChunkBoundariesAnywhere) {
  const std::string text = "a" + Utf8(0x80) + Utf8(0x4E2D) + Utf8(0x1F600) + "b" + Utf8(0xFFFF) +
                           Utf8(0x20000) + Utf8(0xE5E5);
  const std::string bytes = Encode(text);
  ASSERT_EQ(Decode(bytes), text);
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    for (std::size_t j = i; j <= bytes.size(); ++j) {
      SCOPED_TRACE(testing::Message() << "cut at " << i << " and " << j);
      ASSERT_EQ(Convert<CodePageDecoder>(bytes, {i, j}), text);
    }
  }
  for (std::size_t i = 0; i <= text.size(); ++i) {
    for (std::size_t j = i; j <= text.size(); ++j) {
      ASSERT_EQ(Convert<CodePageEncoder>(text, {i, j}), bytes) << "cut at " << i << ", " << j;
    }
  }
  for (const std::string bad :
       {"\x84\x31\xA5\x30z", "\x81\x30\x81\x41z", "\x81\x30\x20z", "\x81"}) {
    const std::string input = bytes + bad;
    const std::string whole = Refusal<CodePageDecoder>(input);
    ASSERT_NE(whole, "");
    for (std::size_t i = 0; i <= input.size(); ++i) {
      for (std::size_t j = i; j <= input.size(); ++j) {
        ASSERT_EQ(Refusal<CodePageDecoder>(input, {i, j}), whole) << "cut at " << i << ", " << j;
      }
    }
  }
}

// Long texts of one-, two- and four-byte codes taking turns at random, both
// ways, against each character on its own.
TEST(Gb18030, LongMixedTextsAsEachCharacterAlone) {
  std::mt19937 random(54936);
  const auto below = [&](char32_t n) { return static_cast<char32_t>(random() % n); };
  const auto character = [&]() -> char32_t {
    switch (below(5)) {
      case 0:
        return below(0x80);
      case 1:
        return 0x4E00 + below(0x5200);
      case 2:
        return 0x80 + below(0x700);
      case 3:
        return 0x10000 + below(0x100000);
      default: {
        const char32_t c = below(0x10000);
        return c >= 0xD800 && c < 0xE000 ? c + 0x800 : c;
      }
    }
  };
  for (int round = 0; round < 50; ++round) {
    std::string text;
    std::string bytes;
    const int length = 1 + static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      const std::string one = Utf8(character());
      text += one;
      bytes += Encode(one);
    }
    ASSERT_EQ(Encode(text), bytes);
    ASSERT_EQ(Decode(bytes), text);
  }
}

}  // namespace
}  // namespace plimsett::encodings

namespace plimsett::encodings {
namespace {

// The vector path of four-byte codes against the scalar walk: long runs
// of codes past the plane, now and then another code, ASCII, or something
// that is no character, at every place of the 64-byte blocks; the same
// UTF-8, stop and refusal.
TEST(Gb18030, FourByteBlocksAsTheScalarWalk) {
  const detail::FourByteBlocks blocks = detail::Avx512FourByteBlocks();
  if (blocks == nullptr) GTEST_SKIP() << "this processor or build has no AVX-512 BW";
  const Gb18030& gb18030 = Gb18030::Get();
  std::mt19937 random(0x90308130);
  const std::vector<std::string> others = {"a",
                                           "\xD6\xD0",
                                           "\x81\x30\x81\x30",
                                           "\x84\x31\xA4\x39",  // ASCII, two bytes, in the plane
                                           "\xE3\x32\x9A\x36",
                                           "\x84\x31\xA5\x30",
                                           "\x80",  // no character
                                           "\x81\x30\x20",
                                           "\x90\x30\x81"};  // broken off
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t codes = random() % 200;
    for (std::size_t k = 0; k < codes; ++k) {
      if (random() % 40 == 0) {
        bytes += others[random() % others.size()];
        continue;
      }
      char utf8[4];
      const std::string one(utf8,
                            EncodeUtf8(0x10000 + static_cast<char32_t>(random() % 0x100000), utf8));
      std::string form(8, '\0');
      form.resize(gb18030.FromUtf8(one, form.data()));
      bytes += form;
    }
    std::string scalar(3 * bytes.size() + 64, '\0');
    std::string vector(scalar.size(), '\0');
    const Gb18030::Decoded a = gb18030.ToUtf8With(nullptr, bytes, scalar.data());
    const Gb18030::Decoded b = gb18030.ToUtf8With(blocks, bytes, vector.data());
    ASSERT_EQ(a.read, b.read) << "round " << round;
    ASSERT_EQ(a.refused, b.refused) << "round " << round;
    ASSERT_EQ(scalar.substr(0, a.written), vector.substr(0, b.written)) << "round " << round;
  }
}

// The same for encoding: UTF-8 of characters past the plane (the edges of
// the bases included), now and then one of the plane or ASCII.
TEST(Gb18030, SupplementaryFormsAsTheScalarWalk) {
  const detail::FourByteBlocks blocks = detail::Avx512SupplementaryForms();
  if (blocks == nullptr) GTEST_SKIP() << "this processor or build has no AVX-512 BW";
  const Gb18030& gb18030 = Gb18030::Get();
  std::mt19937 random(0xE3329A35);
  const std::vector<char32_t> edges = {0x10000,         0x10000 + 12599, 0x10000 + 12600,
                                       0x10000 + 1259,  0x10000 + 1260,  0x10FFFF,
                                       0x10FFFF - 12600};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t characters = random() % 200;
    for (std::size_t k = 0; k < characters; ++k) {
      const auto kind = static_cast<unsigned>(random() % 60);
      const char32_t c = kind == 0   ? U'a'
                         : kind == 1 ? U'\u4E2D'
                         : kind == 2 ? U'\u0080'
                         : kind < 6  ? edges[random() % edges.size()]
                                     : 0x10000 + static_cast<char32_t>(random() % 0x100000);
      char utf8[4];
      text.append(utf8, EncodeUtf8(c, utf8));
    }
    std::string scalar(2 * text.size() + 64, '\0');
    std::string vector(scalar.size(), '\0');
    scalar.resize(gb18030.FromUtf8With(nullptr, text, scalar.data()));
    vector.resize(gb18030.FromUtf8With(blocks, text, vector.data()));
    ASSERT_EQ(scalar, vector) << "round " << round;
  }
}

}  // namespace
}  // namespace plimsett::encodings
