// The two conversions: the fused ones and their literal composition from
// the primitives, held against the same rows and against each other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "core/byte_set_text.h"
#include "tests/core/random_cases.h"
#include "tests/support/format_examples.h"
#include "tests/support/literal_composition.h"
#include "tests/support/random_texts.h"

namespace plimsett {
namespace {

using reference::DecodeByPrimitives;
using reference::EncodeByPrimitives;
using test_support::ForEachRandomText;
using test_support::kAllTextKinds;
using test_support::KindName;
using test_support::RandomText;
using test_support::TextKind;

// What a reused output buffer holds before a conversion writes into it.
constexpr std::string_view kStale = "stale content that must not survive";

void ExpectEncodes(std::string_view text, std::string_view expected) {
  SCOPED_TRACE(::testing::PrintToString(text));
  EXPECT_EQ(EncodeByteSetText(text), expected);
  EXPECT_EQ(EncodeByPrimitives(text), expected);
  EXPECT_EQ(EncodedLength(text), expected.size());
  Text reused(kStale);
  EncodeByteSetTextInto(text, reused);
  EXPECT_EQ(reused, expected);
}

void ExpectDecodes(std::string_view byteSetText, std::string_view expected) {
  SCOPED_TRACE(::testing::PrintToString(byteSetText));
  EXPECT_EQ(DecodeByteSetText(byteSetText), expected);
  EXPECT_EQ(DecodeByPrimitives(byteSetText), expected);
  Text reused(kStale);
  DecodeByteSetTextInto(byteSetText, reused);
  EXPECT_EQ(reused, expected);
}

TEST(Encode, WritesOneNumberPerByte) {
  for (const auto& row : test_support::kEncodeExamples) ExpectEncodes(row.input, row.expected);
}

TEST(Decode, ReadsEveryPieceAndDropsZeroBytes) {
  for (const auto& row : test_support::kDecodeExamples) ExpectDecodes(row.input, row.expected);
}

// Every spelling of one to three digits, leading zeros included, in runs of
// plain pieces (taken many at a time) and with a blank after every seventh
// piece (which sends the pieces around it through the piece-by-piece paths).
TEST(Decode, EveryShortPieceOnEveryPath) {
  Text plain;
  Text mixed;
  int count = 0;
  for (int digits = 1; digits <= 3; ++digits) {
    const int limit = digits == 1 ? 10 : digits == 2 ? 100 : 1000;
    for (int v = 0; v < limit; ++v) {
      Text piece = std::to_string(v);
      piece.insert(0, static_cast<std::size_t>(digits) - piece.size(), '0');
      plain += piece + ",";
      mixed += piece + (++count % 7 == 0 ? " ," : ",");
    }
  }
  EXPECT_EQ(DecodeByteSetText(plain), DecodeByPrimitives(plain));
  EXPECT_EQ(DecodeByteSetText(mixed), DecodeByPrimitives(mixed));
}

// Pieces of every lenient kind, each put at every offset of the first
// window of a text and followed by enough plain pieces for the windows to
// run on, so that it is read by the windows wherever it falls in one (its
// lead bytes and second bytes on either side of the window's end included).
TEST(Decode, LenientPiecesAtEveryOffsetOfAWindow) {
  constexpr std::string_view kPieces[] = {
      " 97",
      "\t\r\n-1",
      "+255",
      "-",
      "--1",
      "- 1",
      "+-1",
      "1 2",
      "97x",
      "x97",
      "0",
      "00000000000000000000097",
      "4294967393",
      "-2147483649",
      "1234567",
      "9876543210987654",
      "98765432109876543",
      "123456789012345678901234567890",
      "\xA3\xB0\xA3\xB9\xA3\xB7",          // ０９７
      "\xA1\xA1\xA3\xAD\xA3\xB1",          // ideographic space, －１
      "\xA3\xAB\xA3\xB2\xA3\xB5\xA3\xB5",  // ＋２５５
      "\xA3\xB1\xA3\xB2\xA3\xB3\xA3\xB4",  // four full-width digits
      "9\xA3\xB9\x39",                     // ASCII and full-width mixed
      "9\xA3\xAC\x39",                     // full-width comma: no separator
      "\x81,97",                           // a comma as second byte
      "97\xFF\xFF\xFF",
      "\xD6\xD0",
  };
  for (const std::string_view piece : kPieces) {
    for (std::size_t offset = 0; offset <= 80; ++offset) {
      // Filler of empty and plain pieces puts the piece at `offset`.
      Text text;
      while (text.size() < offset) text += text.size() + 3 <= offset ? "12," : ",";
      text.append(piece).append(",");
      while (text.size() < offset + 200) text += "34,5,";
      ExpectDecodes(text, DecodeByPrimitives(text));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(Conversions, FusedMatchLiteralCompositionOnRandomTexts) {
  ForEachRandomText(20240607, 400, 300, [](const Text& text, std::mt19937&) {
    EXPECT_EQ(EncodeByteSetText(text), EncodeByPrimitives(text));
    EXPECT_EQ(DecodeByteSetText(text), DecodeByPrimitives(text));
  });
}

TEST(Conversions, DecodingTheEncodingGivesTheTextBack) {
  ForEachRandomText(7, 400, 300, [](const Text& text, std::mt19937&) {
    EXPECT_EQ(DecodeByteSetText(EncodeByteSetText(text)), text);
  });
}

// Long enough to cross every internal slice and window boundary many times.
TEST(Conversions, LongTextsConvertWhole) {
  std::mt19937 rng(99);
  for (const TextKind kind : kAllTextKinds) {
    SCOPED_TRACE(KindName(kind));
    const Text text = RandomText(rng, kind, 200'000);
    const Text encoded = EncodeByteSetText(text);
    EXPECT_EQ(encoded, EncodeByPrimitives(text));
    EXPECT_EQ(DecodeByteSetText(encoded), text);
    EXPECT_EQ(DecodeByteSetText(text), DecodeByPrimitives(text));
  }
}

}  // namespace
}  // namespace plimsett
