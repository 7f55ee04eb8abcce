// Long texts through each code page of this build, ASCII and other
// characters taking turns at random, against each character converted on
// its own: what the runs of ASCII, the blocks of 64 bytes and (on Windows)
// the stretches handed to the system must not change, refusals included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {
namespace {

// A character and what it converts to, or a refused one.
struct Item {
  std::string in;
  std::string out;
};

std::string ToUtf8(SystemCodePage& page, std::string_view bytes, std::size_t* refusedAt = nullptr) {
  std::string out(3 * bytes.size() + 16, '\0');
  const Converted converted = page.ToUtf8(bytes, out.data());
  if (refusedAt != nullptr) *refusedAt = converted.refusedAt;
  out.resize(converted.refusedAt == kNothingRefused ? converted.written : 0);
  return out;
}

std::string FromUtf8(SystemCodePage& page, std::string_view text,
                     std::size_t* refusedAt = nullptr) {
  std::string out(text.size() + 16, '\0');
  const Converted converted = page.FromUtf8(text, out.data());
  if (refusedAt != nullptr) *refusedAt = converted.refusedAt;
  out.resize(converted.refusedAt == kNothingRefused ? converted.written : 0);
  return out;
}

// The characters of the code page that are no ASCII, each with its form,
// and each code with its character; some of each that convert not.
void Collect(SystemCodePage& page, std::mt19937& random, std::vector<Item>& forms,
             std::vector<Item>& characters, std::string& noForm, std::string& noCharacter) {
  for (char32_t c = 0x80; c < 0x10000; c += static_cast<char32_t>(1 + random() % 7)) {
    if (c >= 0xD800 && c < 0xE000) continue;
    char utf8[4];
    const std::string text(utf8, EncodeUtf8(c, utf8));
    std::size_t refused = 0;
    const std::string bytes = FromUtf8(page, text, &refused);
    if (refused == kNothingRefused) {
      forms.push_back({text, bytes});
    } else {
      noForm = text;
    }
  }
  for (unsigned code = 0x80; code < 0x10000; code += static_cast<unsigned>(1 + random() % 5)) {
    const auto lead = static_cast<unsigned char>(code >> 8);
    std::string bytes;
    if (lead == 0) {
      if (page.IsLeadByte(static_cast<unsigned char>(code))) continue;
      bytes = std::string(1, static_cast<char>(code));
    } else {
      if (!page.IsLeadByte(lead) || (code & 0xFF) == 0) continue;
      bytes = {static_cast<char>(lead), static_cast<char>(code & 0xFF)};
    }
    std::size_t refused = 0;
    const std::string text = ToUtf8(page, bytes, &refused);
    if (refused == kNothingRefused) {
      characters.push_back({bytes, text});
    } else {
      noCharacter = bytes;
    }
  }
}

// A text of `items` and ASCII at random, what it converts to, and the start
// of one of its pieces, where something that does not convert is put.
struct Mixed {
  std::string in;
  std::string out;
  std::size_t badAt = std::string::npos;
};

Mixed Mix(const std::vector<Item>& items, std::mt19937& random) {
  Mixed mixed;
  const std::size_t length = random() % 3000;
  const std::size_t badPiece = random() % 200;
  for (std::size_t piece = 0; mixed.in.size() < length; ++piece) {
    if (piece == badPiece) mixed.badAt = mixed.in.size();
    const std::string ascii(random() % (random() % 4 == 0 ? 80 : 8),
                            static_cast<char>('a' + random() % 26));
    mixed.in += ascii;
    mixed.out += ascii;
    if (items.empty()) continue;
    const Item& item = items[random() % items.size()];
    mixed.in += item.in;
    mixed.out += item.out;
  }
  if (mixed.badAt == std::string::npos) mixed.badAt = mixed.in.size();
  return mixed;
}

TEST(CodePageRuns, LongMixedTextsAsEachCharacterAlone) {
  std::mt19937 random(1252);
  for (const CodePageRow& row : CodePageRows()) {
    // GB18030 has no SystemCodePage: gb18030_test.cpp.
    if (row.kind != CodePageKind::kSingleByte && row.kind != CodePageKind::kDoubleByte) continue;
    SCOPED_TRACE("code page " + std::to_string(row.number));
    SystemCodePage page(row);
    std::vector<Item> forms;
    std::vector<Item> characters;
    std::string noForm;
    std::string noCharacter;
    Collect(page, random, forms, characters, noForm, noCharacter);
    for (int round = 0; round < 40; ++round) {
      const Mixed encode = Mix(forms, random);
      ASSERT_EQ(FromUtf8(page, encode.in), encode.out) << "round " << round;
      const Mixed decode = Mix(characters, random);
      ASSERT_EQ(ToUtf8(page, decode.in), decode.out) << "round " << round;
      // Something that does not convert, at the start of a piece.
      std::size_t refused = 0;
      if (!noForm.empty()) {
        const std::size_t at = encode.badAt;
        FromUtf8(page, encode.in.substr(0, at) + noForm + encode.in.substr(at), &refused);
        EXPECT_EQ(refused, at) << "round " << round;
      }
      if (!noCharacter.empty()) {
        const std::size_t at = decode.badAt;
        ToUtf8(page, decode.in.substr(0, at) + noCharacter + decode.in.substr(at), &refused);
        EXPECT_EQ(refused, at) << "round " << round;
      }
    }
  }
}

// A chunk of ASCII is handed back as it is, not copied; but not where a
// lead byte at the end of the chunk before waits for its first byte, nor
// where anything in it is no ASCII.
TEST(CodePageDecoder, PassesChunksOfAsciiAsTheyAre) {
  CodePage gbk(936);
  CodePageDecoder decoder(gbk);
  std::string out(64, '\0');
  const std::string ascii = "plain, 123";
  std::string_view text = decoder.DecodeOrPass(ascii, out.data());
  EXPECT_EQ(text, ascii);
  EXPECT_EQ(text.data(), ascii.data());

  const std::string endsInLead = "x\x81";
  text = decoder.DecodeOrPass(endsInLead, out.data());
  EXPECT_EQ(text, "x");
  // 81 40 is U+4E02; the rest is ASCII.
  const std::string secondByteFirst = "@abc";
  text = decoder.DecodeOrPass(secondByteFirst, out.data());
  EXPECT_EQ(text,
            "\xE4\xB8\x82"
            "abc");
  EXPECT_EQ(text.data(), out.data());

  const std::string mixed = "a\xB0\xA1";  // U+554A
  text = decoder.DecodeOrPass(mixed, out.data());
  EXPECT_EQ(text, "a\xE5\x95\x8A");
  EXPECT_EQ(text.data(), out.data());
  decoder.Finish();

  // UTF-8 passes too, unless a sequence waits for the chunk.
  CodePage utf8(kUtf8CodePage);
  CodePageDecoder checking(utf8);
  text = checking.DecodeOrPass(ascii, out.data());
  EXPECT_EQ(text.data(), ascii.data());
  EXPECT_EQ(checking.DecodeOrPass("\xE4", out.data()), "");
  EXPECT_THROW(checking.DecodeOrPass(ascii, out.data()), Unconvertible);

  // Decode writes in every case.
  CodePageDecoder copying(gbk);
  std::fill(out.begin(), out.end(), '\0');
  ASSERT_EQ(copying.Decode(ascii, out.data()), ascii.size());
  EXPECT_EQ(out.substr(0, ascii.size()), ascii);
}

// The same for encoding: a chunk of ASCII comes back as it is, but a
// chunk that must finish a sequence begun before it is read, and refused.
TEST(CodePageEncoder, PassesChunksOfAsciiAsTheyAre) {
  for (const unsigned number : {936u, kUtf8CodePage}) {
    SCOPED_TRACE("code page " + std::to_string(number));
    CodePage page(number);
    CodePageEncoder encoder(page);
    std::string out(64, '\0');
    const std::string ascii = "plain, 123";
    std::string_view bytes = encoder.EncodeOrPass(ascii, out.data());
    EXPECT_EQ(bytes, ascii);
    EXPECT_EQ(bytes.data(), ascii.data());

    const std::string cut = "x\xE4";  // the first byte of U+4E00
    EXPECT_EQ(encoder.EncodeOrPass(cut, out.data()), "x");
    try {
      encoder.EncodeOrPass("abc", out.data());
      ADD_FAILURE() << "a sequence cut by ASCII was taken";
    } catch (const Unconvertible& refusal) {
      EXPECT_EQ(refusal.refusal().offset, ascii.size() + 1);
      EXPECT_EQ(refusal.refusal().bytes, "\xE4");
    }
  }
}

}  // namespace
}  // namespace plimsett::encodings
