// The pieces the lenient reading does not take as exactly one byte: which
// are named and which lose nothing, where they stand, the same wherever
// the chunks end, and what the decoder makes of each.
#include "core/piece_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/byte_set_text.h"
#include "core/plain_pieces.h"
#include "tests/core/random_cases.h"

namespace plimsett {
namespace {

using Kind = PieceFault::Kind;
using test_support::ForEachRandomText;

struct Named {
  Kind kind;
  std::uint64_t offset;
  std::string start;
  bool operator==(const Named&) const = default;
};

void PrintTo(const Named& named, std::ostream* os) {
  *os << "{kind " << static_cast<int>(named.kind) << ", offset " << named.offset << ", "
      << ::testing::PrintToString(named.start) << "}";
}

std::vector<Named> NamedBy(const PieceFaultFinder& finder) {
  std::vector<Named> named;
  for (const PieceFault& fault : finder.kept())
    named.push_back({fault.kind, fault.offset, fault.start});
  return named;
}

std::vector<Named> NamedIn(const std::string& text, std::size_t chunk = std::string::npos) {
  PieceFaultFinder finder(1000);
  for (std::size_t at = 0; at < text.size(); at += chunk) finder.Check(text.substr(at, chunk));
  finder.Finish();
  const std::vector<Named> named = NamedBy(finder);
  EXPECT_EQ(finder.count(), named.size());
  return named;
}

struct Case {
  std::string text;
  std::vector<Named> named;
};

const std::vector<Case> kCases = {
    // Nothing is lost.
    {"", {}},
    {"97,98,99", {}},
    {"97,98,99,", {}},
    {"97,,98", {}},
    {",97", {}},
    {",", {}},
    {" 97,\t98", {}},
    {"97 ,98\r\n", {}},
    {"97,98,\r\n", {}},
    {"097,+98,255,1", {}},
    {"\xA3\xB9\xA3\xB7,\xA1\xA1\x39\x38", {}},  // full-width digits, ideographic space
    // No number.
    {"hello", {{Kind::kNoNumber, 0, "hello"}}},
    {"97,x97,-,+",
     {{Kind::kNoNumber, 3, "x97"}, {Kind::kNoNumber, 7, "-"}, {Kind::kNoNumber, 9, "+"}}},
    {"- 97", {{Kind::kNoNumber, 0, "- 97"}}},
    // Text after the number.
    {"97 98 99", {{Kind::kTextAfterNumber, 0, "97 98 99"}}},
    {"97\n98\n99", {{Kind::kTextAfterNumber, 0, "97\n98\n99"}}},
    {"97\xA3\xAC"
     "98,99",
     {{Kind::kTextAfterNumber, 0,
       "97\xA3\xAC"
       "98"}}},  // the full-width comma separates nothing
    {"97;98", {{Kind::kTextAfterNumber, 0, "97;98"}}},
    {"0x61,0x62", {{Kind::kTextAfterNumber, 0, "0x61"}, {Kind::kTextAfterNumber, 5, "0x62"}}},
    {"97\xD6", {{Kind::kTextAfterNumber, 0, "97\xD6"}}},        // a lone lead byte at the end
    {"97\x81,98", {{Kind::kTextAfterNumber, 0, "97\x81,98"}}},  // its comma is a second byte
    // Out of range.
    {"256,97", {{Kind::kOutOfRange, 0, "256"}}},
    {"-1", {{Kind::kOutOfRange, 0, "-1"}}},
    {"4294967393", {{Kind::kOutOfRange, 0, "4294967393"}}},
    {"0000256", {{Kind::kOutOfRange, 0, "0000256"}}},
    // The zero byte.
    {"97,0,98", {{Kind::kZero, 3, "0"}}},
    {"-0, 00 ", {{Kind::kZero, 0, "-0"}, {Kind::kZero, 3, " 00 "}}},
};

TEST(PieceFaults, NamesWhatTheReadingDoesNotTakeAndNothingElse) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(NamedIn(c.text), c.named);
  }
}

TEST(PieceFaults, TheSameWhereverTheChunksEnd) {
  for (const Case& c : kCases) {
    for (std::size_t chunk = 1; chunk < c.text.size(); ++chunk) {
      SCOPED_TRACE(::testing::PrintToString(c.text) + " in chunks of " + std::to_string(chunk));
      EXPECT_EQ(NamedIn(c.text, chunk), c.named);
    }
  }
  ForEachRandomText(30, 60, 200, [](const Text& text, std::mt19937& rng) {
    EXPECT_EQ(NamedIn(text, 1 + rng() % 9), NamedIn(text));
  });
}

// Each piece named gives what the decoder gives for it alone, and the
// rest of the text decodes to one byte for every piece left with a digit.
TEST(PieceFaults, AgreeWithTheDecoder) {
  ForEachRandomText(31, 200, 120, [](const Text& text, std::mt19937&) {
    PieceFaultFinder finder(1000);
    finder.Check(text);
    finder.Finish();
    Text rest = text;
    for (const PieceFault& fault : finder.kept()) {
      const std::string piece = text.substr(fault.offset, fault.length);
      EXPECT_EQ(DecodeByteSetText(piece), fault.Bytes()) << ::testing::PrintToString(piece);
      // Made blank, the piece gives nothing and takes nothing from its
      // neighbours: blanks are no lead bytes.
      rest.replace(fault.offset, fault.length, fault.length, ' ');
    }
    PieceFaultFinder again(1000);
    again.Check(rest);
    again.Finish();
    EXPECT_EQ(again.count(), 0u) << ::testing::PrintToString(rest);
    std::size_t withDigits = 0;
    bool digit = false;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
      const auto b = i < rest.size() ? static_cast<unsigned char>(rest[i]) : ',';
      if (b >= 0x80 && i + 1 < rest.size()) {
        digit = digit || (b == 0xA3 && rest[i + 1] >= '\xB0' && rest[i + 1] <= '\xB9');
        ++i;
      } else if (b == ',') {
        withDigits += digit;
        digit = false;
      } else {
        digit = digit || (b >= '0' && b <= '9');
      }
    }
    EXPECT_EQ(DecodeByteSetText(rest).size(), withDigits) << ::testing::PrintToString(rest);
  });
}

TEST(PieceFaults, KeepsTheFirstAndCountsAll) {
  std::string text;
  for (int i = 0; i < 250; ++i) text += "x,";
  PieceFaultFinder finder(100);
  finder.Check(text);
  finder.Finish();
  EXPECT_EQ(finder.count(), 250u);
  ASSERT_EQ(finder.kept().size(), 100u);
  EXPECT_EQ(finder.kept().back().offset, 198u);
}

TEST(PieceFaults, KeepTheStartOfALongPieceWithoutCuttingACharacter) {
  const std::string text = std::string(31, 'x') + "\xD6\xD0" + std::string(100, 'y');
  const std::vector<Named> named = NamedIn(text, 7);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].start, std::string(31, 'x'));
  PieceFaultFinder finder(1);
  finder.Check(text);
  finder.Finish();
  EXPECT_EQ(finder.kept()[0].length, text.size());
}

// Counted by a code page's own lengths, as the page does: "，" in UTF-8 is
// one character of three bytes.
TEST(PieceFaults, PositionsInCharacters) {
  PieceFaultFinder::CharacterLengths utf8{};
  for (unsigned b = 0; b < 256; ++b) utf8[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  const std::string text = "\xEF\xBC\x99\xEF\xBC\x97,97,x";  // ９７,97,x
  for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
    PieceFaultFinder finder(10);
    finder.CountCharacters(utf8);
    for (std::size_t at = 0; at < text.size(); at += chunk) finder.Check(text.substr(at, chunk));
    finder.Finish();
    ASSERT_EQ(finder.kept().size(), 2u);
    EXPECT_EQ(finder.kept()[0].character, 0u);  // not a digit in UTF-8
    EXPECT_EQ(finder.kept()[1].offset, 10u);
    EXPECT_EQ(finder.kept()[1].character, 6u);
  }
}

// In GB18030 a lead byte before a digit begins a four-byte code, one
// character, wherever the chunks cut it; before another byte, a two-byte
// one. "😀,0,中,x": the pieces named are at characters 0, 2, 4 and 6.
TEST(PieceFaults, PositionsInCharactersOfFourByteCodes) {
  PieceFaultFinder::CharacterLengths gb18030{};
  for (unsigned b = 0; b < 256; ++b) gb18030[b] = b >= 0x81 && b <= 0xFE ? 2 : 1;
  const std::string text = "\x94\x39\xDA\x33,0,\xD6\xD0,x";
  for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
    PieceFaultFinder finder(10);
    finder.CountCharacters(gb18030, true);
    for (std::size_t at = 0; at < text.size(); at += chunk) finder.Check(text.substr(at, chunk));
    finder.Finish();
    std::vector<std::uint64_t> characters;
    for (const PieceFault& fault : finder.kept()) characters.push_back(fault.character);
    EXPECT_EQ(characters, (std::vector<std::uint64_t>{0, 2, 4, 6})) << "chunk " << chunk;
  }
}

// Pieces of every form the window's quick way must tell apart: empty, of
// the encoder's form at the edges of 1..255, and not of it.
const std::vector<std::string> kWindowPieces = {
    "",     "1",    "9",   "10",  "99",  "100", "199", "200", "249",      "250",   "255",
    "256",  "259",  "260", "299", "300", "999", "0",   "00",  "07",       "000",   "0255",
    "1000", "2550", "x",   " 5",  "5 ",  "-1",  "+3",  "5x",  "\xA3\xB1", "97\r\n"};

// Pieces of the encoder's form with their commas, as in a real byte-set
// text, one in `oneIn` of them of any form, up to at least `size` bytes.
std::string EncoderPieces(std::mt19937& rng, std::size_t size, unsigned oneIn) {
  std::string text;
  while (text.size() < size) {
    text += rng() % oneIn != 0 ? std::to_string(1 + rng() % 255)
                               : kWindowPieces[rng() % kWindowPieces.size()];
    text += ',';
  }
  return text;
}

// What the window's quick way must find, one piece at a time: the pieces
// that are empty or of one to three digits worth 1 to 255 without a
// leading zero, each ended by its comma within the window.
std::size_t PlainPiecesOneAtATime(const std::string& window) {
  std::size_t whole = 0;
  for (std::size_t at = 0;;) {
    const std::size_t comma = window.find(',', at);
    if (comma == std::string::npos || comma >= detail::kPlainPiecesWindow) return whole;
    const std::string piece = window.substr(at, comma - at);
    const bool digits =
        std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool plain = piece.empty() ||
                       (digits && piece.size() <= 3 && piece[0] != '0' && std::stoi(piece) <= 255);
    if (!plain) return whole;
    whole = at = comma + 1;
  }
}

TEST(PieceFaults, PlainPiecesAtAWindowAsOneAtATime) {
  std::mt19937 rng(41);
  for (int round = 0; round < 20000; ++round) {
    const std::string window = EncoderPieces(rng, detail::kPlainPiecesWindow, 4);
    const auto* p = reinterpret_cast<const std::uint8_t*>(window.data());
    const std::size_t expected = PlainPiecesOneAtATime(window);
    ASSERT_EQ(detail::PlainPiecesAt(p), expected) << ::testing::PrintToString(window.substr(0, 64));
    ASSERT_EQ(detail::PlainPiecesAtWords(p), expected)
        << ::testing::PrintToString(window.substr(0, 64));
  }
}

struct Found {
  Kind kind;
  std::uint64_t offset, character, length;
  std::uint32_t value;
  std::string start;
  bool operator==(const Found&) const = default;
};

std::vector<Found> FoundIn(const std::string& text, std::size_t chunk) {
  static const PieceFaultFinder::CharacterLengths kUtf8 = [] {
    PieceFaultFinder::CharacterLengths lengths{};
    for (unsigned b = 0; b < 256; ++b) lengths[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return lengths;
  }();
  PieceFaultFinder finder(1000);
  finder.CountCharacters(kUtf8);
  for (std::size_t at = 0; at < text.size(); at += chunk) finder.Check(text.substr(at, chunk));
  finder.Finish();
  std::vector<Found> found;
  for (const PieceFault& f : finder.kept())
    found.push_back({f.kind, f.offset, f.character, f.length, f.value, f.start});
  return found;
}

// Fed whole, long texts take the window's quick way; in chunks shorter than
// a window they never do: both must find the same pieces at the same
// offsets and characters, with a piece of any form at any place in a window.
TEST(PieceFaults, TheSameWindowAtATimeAsPieceByPiece) {
  const std::string plain = "97,98,99,100,200,255,1,20,";
  std::string around;
  while (around.size() < 3 * detail::kPlainPiecesWindow) around += plain;
  for (const std::string& piece : kWindowPieces) {
    for (std::size_t shift = 0; shift < detail::kPlainPiecesWindow + 8; ++shift) {
      const std::string text =
          around.substr(0, shift) + piece + "," + around + piece + "," + around;
      SCOPED_TRACE(::testing::PrintToString(piece) + " after " + std::to_string(shift) + " bytes");
      const std::vector<Found> found = FoundIn(text, text.size());
      EXPECT_EQ(found, FoundIn(text, 1 + shift % 60));
      EXPECT_LE(found.size(), 2u);
    }
  }
  std::mt19937 rng(43);
  for (int round = 0; round < 300; ++round) {
    const std::string text = EncoderPieces(rng, 2000, 16);
    EXPECT_EQ(FoundIn(text, text.size()), FoundIn(text, 1 + rng() % 63))
        << ::testing::PrintToString(text);
  }
}

// Decoded chunk by chunk, as the page does: the decoder's sound bytes hold
// no piece to name, end at a comma, and taken as counted they leave the
// finder naming the same pieces at the same places; the decoding itself is
// the same with or without them.
TEST(PieceFaults, TheDecodersSoundPiecesHoldNoneToName) {
  const auto check = [](const std::string& text, std::size_t chunk, std::size_t first = 0) {
    ByteSetTextDecoder plain;
    ByteSetTextDecoder finding;
    PieceFaultFinder skipping(1000);
    std::string expected;
    std::string decoded;
    std::size_t soundInAll = 0;
    for (std::size_t at = 0, size = first != 0 ? first : chunk; at < text.size();
         at += size, size = chunk) {
      const std::string part = text.substr(at, size);
      std::string out(ByteSetTextDecoder::MaxOutput(part.size()), '\0');
      expected.append(out.data(), plain.Decode(part, out.data()));
      ByteSetTextDecoder::Sound sound;
      decoded.append(out.data(), finding.Decode(part, out.data(), sound));
      EXPECT_LE(sound.begin, sound.end);
      EXPECT_LE(sound.end, part.size());
      const std::string found = part.substr(sound.begin, sound.end - sound.begin);
      if (!found.empty()) {
        EXPECT_EQ(found.find_first_not_of("0123456789,"), std::string::npos);
        EXPECT_EQ(found.back(), ',');
        EXPECT_EQ(NamedIn(found), std::vector<Named>{}) << at;
      }
      skipping.Check(std::string_view(part).substr(0, sound.begin));
      skipping.SkipSound(found);
      skipping.Check(std::string_view(part).substr(sound.end));
      soundInAll += found.size();
    }
    EXPECT_EQ(decoded, expected);
    skipping.Finish();
    EXPECT_EQ(NamedBy(skipping), NamedIn(text));
    return soundInAll;
  };
  ForEachRandomText(44, 100, 400,
                    [&](const Text& text, std::mt19937& rng) { check(text, 1 + rng() % 200); });
  std::mt19937 rng(45);
  for (int round = 0; round < 200; ++round) {
    const std::string text = EncoderPieces(rng, 3000, 32);
    check(text, 1 + rng() % 2000);
  }
  // Found nearly all the way, up to the window of a piece to name.
  std::string text;
  while (text.size() < 10000) text += "97,98,1,255,200,";
  // A chunk that begins with the second byte of a character (an
  // ideographic space, which folds to a blank) is not sound from its start.
  check("97,\xA1\xA1" + text, 1 << 20, 4);
  EXPECT_GT(check(text, text.size()), text.size() - 200);
  const std::size_t at = text.size() / 2 - text.size() / 2 % 16;
  text.replace(at, 3, "256");
  const std::size_t sound = check(text, text.size());
  EXPECT_LE(sound, at);
  EXPECT_GT(sound + 80, at);
  // Cut inside a piece, a chunk is found sound from its first whole piece.
  EXPECT_GT(check(text.substr(0, at), 4001), at - 400);
}

}  // namespace
}  // namespace plimsett
