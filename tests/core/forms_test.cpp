// The forms bytes are written in besides the byte-set text: each written as
// the C library formats it, every byte value read back, what each reads
// besides and what it names, the same wherever the chunks end and whichever
// quick way the machine takes, and, for the byte-set text, which other
// form a pasted text looks like.
#include "core/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/form_quick_ways.h"
#include "core/form_reader.h"
#include "core/form_writers.h"
#include "tests/core/chunk_checks.h"
#include "tests/core/form_model.h"
#include "tests/core/form_texts.h"
#include "tests/core/random_cases.h"
#include "tests/support/hex.h"

namespace plimsett {
namespace {

using Kind = PieceFault::Kind;
using test_support::AppendChecked;
using test_support::ForEachChunk;
using test_support::ForEachRandomText;
using test_support::ModelPiece;
using test_support::ReadByModel;
using test_support::WrittenByModel;

// Every form, with decimal first, as the test of the table below demands; the count here must
// match the table's size.
constexpr Form kAllForms[] = {Form::kDecimal, Form::kSigned, Form::kHex, Form::k0x, Form::kEscape};
// The forms other than decimal. RandomFormText, the portable and vector writers and the quick ways
// are checked over these only.
constexpr Form kExactForms[] = {Form::kSigned, Form::kHex, Form::k0x, Form::kEscape};

// The name goes into a std::string so it can be joined into SCOPED_TRACE text, and so EXPECT_EQ on
// two forms prints names rather than enum values.
std::string NameOf(Form form) { return std::string(FactsOf(form).name); }

// Bytes 1 to 255 in ascending order, 255 in all. Zero is left out because a zero is named rather
// than read: "00" in hex and "-0" in signed come back as kZero pieces, so a zero byte could not
// round-trip.
std::string EveryByteValue() {
  std::string bytes;
  for (unsigned b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Ascending cut positions, each 0 to most-1 past the last, so a repeated position gives an empty
// chunk. The last cut is clamped to size, e.g. size 10 and steps 4, 0, 7 give {4, 4, 10}. An empty
// text gives no cuts. Each step can be zero, so only a most of at least 2 lets the loop move on,
// and every caller passes one.
std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t size, unsigned most) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < size;) {
    at += rng() % most;  // empty chunks too
    cuts.push_back(std::min(at, size));
  }
  return cuts;
}

// ---- Writing ----------------------------------------------------------------

TEST(Forms, EachHasOneNameAndWritesItsExample) {
  ASSERT_EQ(Forms().size(), std::size(kAllForms));
  EXPECT_EQ(Forms()[0].form, Form::kDecimal);  // the default
  // Each entry must be what FactsOf gives back for its form, at the very same address so it is not
  // a copy. Its name must lead back to it, and its example must be what D6 D0 is written as and
  // must read back to those two bytes.
  for (const FormFacts& facts : Forms()) {
    SCOPED_TRACE(std::string(facts.name));
    EXPECT_EQ(&FactsOf(facts.form), &facts);
    EXPECT_EQ(FormNamed(facts.name), facts.form);
    EXPECT_EQ(EncodeInForm(facts.form, "\xD6\xD0"), facts.example);
    EXPECT_EQ(DecodeInForm(facts.form, facts.example), "\xD6\xD0");
    EXPECT_FALSE(facts.writes.empty());
    EXPECT_FALSE(facts.reads.empty());
  }
  // Names match exactly: other letter cases, a trailing blank or comma, a short form and the empty
  // name all find nothing.
  for (const std::string_view name : {"", "Hex", "HEX", "0X", "hex ", "signed,", "dec"}) {
    EXPECT_EQ(FormNamed(name), std::nullopt) << name;
  }
}

TEST(Forms, WriteAsTheCLibraryFormats) {
  for (const Form form : kAllForms) {
    SCOPED_TRACE(NameOf(form));
    // The writer is checked against the model three ways: on the 255 nonzero bytes in one text, on
    // each single byte including zero, and on random texts.
    const std::string all = EveryByteValue();
    EXPECT_EQ(EncodeInForm(form, all), WrittenByModel(form, all));
    for (unsigned b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      // ASSERT stops at the first byte whose writing differs and prints its value.
      ASSERT_EQ(EncodeInForm(form, one), WrittenByModel(form, one)) << b;
    }
    ForEachRandomText(51, 30, 500, [form](const Text& text, std::mt19937&) {
      const std::string expected = WrittenByModel(form, text);
      EXPECT_EQ(EncodeInForm(form, text), expected);
      // EncodedLength must predict the written length exactly, not just bound it.
      EXPECT_EQ(EncodedLength(form, text), expected.size());
    });
  }
}

// Fed in chunks, each into a room of exactly FormEncoder::MaxOutput, and
// whole into a room of exactly the result's length.
TEST(Forms, WrittenTheSameInChunksAndIntoExactRoom) {
  for (const Form form : kAllForms) {
    SCOPED_TRACE(NameOf(form));
    ForEachRandomText(52, 20, 3000, [form](const Text& text, std::mt19937& rng) {
      const std::string expected = EncodeInForm(form, text);
      FormEncoder encoder(form);
      std::string chunked;
      // Each chunk gets a room of exactly MaxOutput of its size, so a chunk that needs more than
      // its form promises shows up here.
      ForEachChunk(text, RandomCuts(rng, text.size(), 100), [&](std::string_view chunk) {
        AppendChecked(chunked, encoder.MaxOutput(chunk.size()),
                      [&](char* out) { return encoder.Encode(chunk, out); });
        // Each form's bound must fit within the one for any form, so a buffer sized by
        // MaxOutputOfAnyForm serves them all.
        EXPECT_LE(encoder.MaxOutput(chunk.size()), FormEncoder::MaxOutputOfAnyForm(chunk.size()));
      });
      // Cuts fall at random in the text, so the encoder must write a chunked text the same as the
      // whole one.
      EXPECT_EQ(chunked, expected);
      std::string exact;
      // A fresh encoder writes the whole text into a room of exactly the result's length, with no
      // slack.
      AppendChecked(exact, expected.size(),
                    [&](char* out) { return FormEncoder(form).Encode(text, out); });
      EXPECT_EQ(exact, expected);
      // Into a buffer that has room already, and one that has not.
      Text reused(expected.size() + 7, 'x');
      EncodeInFormInto(form, text, reused);
      EXPECT_EQ(reused, expected);
    });
  }
}

// The vector writers against the table's, at every length around their
// blocks and from every alignment.
TEST(Forms, EveryWriterOfTheMachineWritesTheSame) {
  // 400 random bytes, zero included since nothing filters it, serve as one input for every
  // alignment and length below.
  std::mt19937 rng(53);
  std::string bytes(400, '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  for (const Form form : kExactForms) {
    SCOPED_TRACE(NameOf(form));
    // The portable writer is the reference; each vector writer must agree with it byte for byte.
    const detail::FormWriter portable = detail::PortableFormWriter(form);
    for (const detail::FormWriter writer :
         {detail::Avx2FormWriter(form), detail::Avx512FormWriter(form)}) {
      // A writer that is null is skipped.
      if (writer == nullptr) continue;
      // Starts shifted by 0 to 7 bytes and every length up to 200 minus the shift cover each place
      // where a vector block can begin and end.
      for (std::size_t at = 0; at < 8; ++at) {
        for (std::size_t n = 0; n + at <= 200; ++n) {
          const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
          // MostPerByte times n bounds what n bytes can become. The string is cut back to what the
          // portable writer wrote, found from the end pointer it returns.
          std::string expected(detail::MostPerByte(form) * n, '\0');
          expected.resize(
              static_cast<std::size_t>(portable(in, in + n, expected.data()) - expected.data()));
          std::string written;
          AppendChecked(written, expected.size(), [&](char* out) {
            // The vector writer gets a room of exactly the reference length, and its own end
            // pointer gives its length.
            return static_cast<std::size_t>(writer(in, in + n, out) - out);
          });
          ASSERT_EQ(written, expected) << "at " << at << ", " << n << " bytes";
        }
      }
    }
  }
}

// ---- Reading ----------------------------------------------------------------

struct Found {
  // Found mirrors the fields of PieceFault so whole readings can be compared with the defaulted
  // ==.
  Kind kind;
  std::uint64_t offset;
  std::uint64_t character;
  std::uint64_t length;
  std::uint32_t value;
  std::string start;
  bool operator==(const Found&) const = default;
};

// gtest finds this overload through the argument's namespace and uses it in failure messages; the
// kind is printed as its number.
void PrintTo(const Found& f, std::ostream* os) {
  *os << "{kind " << static_cast<int>(f.kind) << ", offset " << f.offset << ", character "
      << f.character << ", length " << f.length << ", value " << f.value << ", "
      << ::testing::PrintToString(f.start) << "}";
}

struct Reading {
  // The bytes read, the pieces kept, and the count the reader reports. The count is compared too,
  // and the model's count is the number of pieces it names.
  std::string bytes;
  std::vector<Found> named;
  std::uint64_t count = 0;
  bool operator==(const Reading&) const = default;
};

// Bytes are printed as hex so control and high bytes stay readable; the count is not printed.
void PrintTo(const Reading& r, std::ostream* os) {
  *os << test_support::Hex(r.bytes) << " named " << ::testing::PrintToString(r.named);
}

// One Found per fault, in the order the faults were kept.
std::vector<Found> FoundIn(const std::vector<PieceFault>& faults) {
  std::vector<Found> found;
  for (const PieceFault& f : faults) {
    found.push_back({f.kind, f.offset, f.character, f.length, f.value, f.start});
  }
  return found;
}

// The reader itself, each chunk into a room of half its length and a byte;
// with the quick way given, or the machine's fastest.
Reading ReadInChunks(Form form, std::string_view text, const std::vector<std::size_t>& cuts,
                     detail::QuickWay quick = nullptr, bool stops = false,
                     const CharacterLengths* lengths = nullptr) {
  // stops is passed straight through; the tests here that use this function leave it false.
  detail::FormReader reader(form, 1000, stops);
  // With no quick way given, the reader keeps the one it starts with.
  if (quick != nullptr) reader.UseQuickWay(quick);
  // Given byte lengths per lead byte, positions are also counted in characters;
  // PositionsInCharacters checks the result in each Found's character field.
  if (lengths != nullptr) reader.CountCharacters(*lengths, false);
  Reading reading;
  ForEachChunk(text, cuts, [&](std::string_view chunk) {
    // Each chunk gets room for half its size plus one byte, e.g. 3 bytes for a 5-byte chunk. A hex
    // pair "d6" is two bytes of text for one read.
    AppendChecked(reading.bytes, chunk.size() / 2 + 1,
                  [&](char* out) { return reader.Read(chunk, out); });
  });
  // Finish gets room for one byte, the most a held, unfinished piece can still give.
  AppendChecked(reading.bytes, 1, [&](char* out) { return reader.Finish(out); });
  // Kept pieces and the count are taken only after Finish, because a piece that runs to the end of
  // the text, like the "d" of "d6d", can only be named once no more text can come.
  reading.named = FoundIn(reader.kept());
  reading.count = reader.count();
  return reading;
}

// With no cuts, this is the reading that every chunked reading is held to.
Reading ReadWhole(Form form, std::string_view text) { return ReadInChunks(form, text, {}); }

// What the plain model reads, with the places of the pieces it names as
// the reader says them: counted in bytes, the start cut before a character
// that the kept length would halve.
Reading ReadByTheModel(Form form, std::string_view text) {
  const test_support::ModelReading model = ReadByModel(form, text);
  Reading reading;
  reading.bytes = model.bytes;
  for (const ModelPiece& piece : model.named) {
    // The model gives offsets and lengths in bytes, and no character lengths are used here, so the
    // character position is the byte offset.
    const std::string_view bytes = text.substr(piece.offset, piece.length);
    std::size_t kept = std::min(bytes.size(), PieceFault::kStartKept);
    // When the piece is longer than the kept start, the cut moves back to the last whole
    // character. A byte of 0x80 or more is taken as the lead of a two-byte character. E.g. if 5
    // were kept of "ab\xD6\xD0\xCE\xC4", the boundaries 1, 2, 4 and 6 leave 4.
    if (kept < bytes.size()) {
      std::size_t whole = 0;
      for (std::size_t i = 0; i < kept;) {
        i += static_cast<unsigned char>(bytes[i]) >= 0x80 ? 2 : 1;
        // A boundary past kept is not taken, so a lead byte at the edge is cut off with its second
        // byte.
        if (i <= kept) whole = i;
      }
      kept = whole;
    }
    reading.named.push_back({piece.kind, piece.offset, piece.offset, piece.length, piece.value,
                             std::string(bytes.substr(0, kept))});
  }
  // The model counts exactly what it names.
  reading.count = reading.named.size();
  return reading;
}

struct Named {
  Kind kind;
  std::uint64_t offset;
  std::string start;
  // Zero stays for kinds that carry no number, such as kZero and kNoNumber in the cases below.
  std::uint32_t value = 0;
};

struct ReadCase {
  Form form;
  std::string text;
  std::string bytes;
  std::vector<Named> named;
};

// Worked readings per form. Offsets are byte positions of the named piece, and a start may take in
// the blank or bracket before it. Values are kept in 32 bits: -129 is 0u - 129, and 99999999999
// wraps to 1215752191, which is 99999999999 minus 23 times 4294967296. A byte of 0x81 takes the
// next byte as its second, so "\x81," joins two pieces into one named piece.
const std::vector<ReadCase> kReadCases = {
    // Signed: Java's bytes.
    {Form::kSigned, "-42,-48", "\xD6\xD0", {}},
    {Form::kSigned, "[-42, -48]", "\xD6\xD0", {}},
    {Form::kSigned, " [ -42 , -48 ] \r\n", "\xD6\xD0", {}},
    {Form::kSigned, "[-42, -48, 12, 127]", "\xD6\xD0\x0C\x7F", {}},
    {Form::kSigned, "1,127,-128,-1,", "\x01\x7F\x80\xFF", {}},
    {Form::kSigned, "+42,042,-042,,", "\x2A\x2A\xD6", {}},
    {Form::kSigned, "[]", "", {}},
    {Form::kSigned, "[-42,]", "\xD6", {}},
    {Form::kSigned,
     "-129,128,-0,0,-42",
     "\xD6",
     {{Kind::kOutOfRange, 0, "-129", 0u - 129},
      {Kind::kOutOfRange, 5, "128", 128},
      {Kind::kZero, 9, "-0"},
      {Kind::kZero, 12, "0"}}},
    {Form::kSigned,
     "-42 -48,x,-,- 4,99999999999",
     "",
     {{Kind::kTextAfterNumber, 0, "-42 -48", 0u - 42},
      {Kind::kNoNumber, 8, "x"},
      {Kind::kNoNumber, 10, "-"},
      {Kind::kNoNumber, 12, "- 4"},
      {Kind::kOutOfRange, 16, "99999999999", 1215752191}}},
    {Form::kSigned, "[-42, -48]]", "\xD6", {{Kind::kTextAfterNumber, 5, " -48]]", 0u - 48}}},
    {Form::kSigned,
     "[-42], -48",
     "",
     {{Kind::kTextAfterNumber, 0, "[-42]", 0u - 42}, {Kind::kNoNumber, 6, " -48"}}},
    {Form::kSigned, "-42, -48]", "\xD6", {{Kind::kTextAfterNumber, 4, " -48]", 0u - 48}}},
    {Form::kSigned, "-42,\xD6\xD0,-48", "\xD6\xD0", {{Kind::kNoNumber, 4, "\xD6\xD0"}}},
    // The comma after a lead byte is its second byte, and ends nothing.
    {Form::kSigned, "-42\x81,-48", "", {{Kind::kTextAfterNumber, 0, "-42\x81,-48", 0u - 42}}},
    // Hex: a dump in any case, with any separator or none.
    {Form::kHex, "d6 d0", "\xD6\xD0", {}},
    {Form::kHex, "D6D0CEC4\n", "\xD6\xD0\xCE\xC4", {}},
    {Form::kHex, "d6:d0, ce,c4 \t", "\xD6\xD0\xCE\xC4", {}},
    {Form::kHex, "d6d", "\xD6", {{Kind::kNoNumber, 2, "d"}}},
    {Form::kHex,
     "00 d6 0x12 d600d0",
     "\xD6\xD6\xD0",
     {{Kind::kZero, 0, "00"}, {Kind::kNoNumber, 6, "0x12"}, {Kind::kZero, 13, "00"}}},
    {Form::kHex, "d6zzd0 d0", "\xD6\xD0", {{Kind::kNoNumber, 2, "zzd0"}}},
    {Form::kHex, "\xD6\xD0 d6", "\xD6", {{Kind::kNoNumber, 0, "\xD6\xD0"}}},
    {Form::kHex, "d\x81 d6 d0", "\xD0", {{Kind::kNoNumber, 0, "d\x81 d6"}}},
    // 0x: arrays of C, C#, Rust, Go.
    {Form::k0x, "0xd6, 0xd0", "\xD6\xD0", {}},
    {Form::k0x, "{0xD6, 0XD0}", "\xD6\xD0", {}},
    {Form::k0x, "[0xd6,0xd0,]", "\xD6\xD0", {}},
    {Form::k0x, " {\n  0xd6, 0xd0,\n}\n", "\xD6\xD0", {}},
    {Form::k0x, "0x0d6, 0xd,", "\xD6\x0D", {}},
    {Form::k0x,
     "0x1FF, 0x00, 0x, 0, 12, 0xd6zz",
     "",
     {{Kind::kOutOfRange, 0, "0x1FF", 0x1FF},
      {Kind::kZero, 6, " 0x00"},
      {Kind::kNoNumber, 12, " 0x"},
      {Kind::kNoNumber, 16, " 0"},
      {Kind::kNoNumber, 19, " 12"},
      {Kind::kTextAfterNumber, 23, " 0xd6zz", 0xD6}}},
    {Form::k0x, "{0xd6, 0xd0]", "\xD6", {{Kind::kTextAfterNumber, 6, " 0xd0]", 0xD0}}},
    {Form::k0x, "[0xd6] [0xd0]", "", {{Kind::kTextAfterNumber, 0, "[0xd6] [0xd0]", 0xD6}}},
    // Escape: C and Python string literals.
    {Form::kEscape, "\\xd6\\xd0", "\xD6\xD0", {}},
    {Form::kEscape, "'\\xD6\\xD0'", "\xD6\xD0", {}},
    {Form::kEscape, "b'\\xd6\\xd0'\n", "\xD6\xD0", {}},
    {Form::kEscape, " \"\\xd6 \\xd0\r\n\\xce\"", "\xD6\xD0\xCE", {}},
    {Form::kEscape,
     "\\x00\\xd6\\x\\xd\\xd6abc\\n",
     "\xD6",
     {{Kind::kZero, 0, "\\x00"},
      {Kind::kNoNumber, 8, "\\x"},
      {Kind::kNoNumber, 10, "\\xd"},
      {Kind::kTextAfterNumber, 13, "\\xd6abc", 0xD6},
      {Kind::kNoNumber, 20, "\\n"}}},
    {Form::kEscape, "'\\xd6' \\xd0", "\xD6", {{Kind::kNoNumber, 7, "\\xd0"}}},
    {Form::kEscape, "\\xd6'", "", {{Kind::kTextAfterNumber, 0, "\\xd6'", 0xD6}}},
    {Form::kEscape,
     "b\\xd6 zz\\xd0",
     "\xD6\xD0",
     {{Kind::kNoNumber, 0, "b"}, {Kind::kNoNumber, 6, "zz"}}},
    {Form::kEscape, "\\xd6\x81\\xd0", "", {{Kind::kTextAfterNumber, 0, "\\xd6\x81\\xd0", 0xD6}}},
};

TEST(Forms, ReadWhatEachFormReadsAndNameTheRest) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(NameOf(c.form) + " " + ::testing::PrintToString(c.text));
    const Reading reading = ReadWhole(c.form, c.text);
    // Bytes are compared as hex so a mismatch prints readably.
    EXPECT_EQ(test_support::Hex(reading.bytes), test_support::Hex(c.bytes));
    // The counts must match before the pieces are indexed one by one.
    ASSERT_EQ(reading.named.size(), c.named.size()) << ::testing::PrintToString(reading.named);
    for (std::size_t i = 0; i < c.named.size(); ++i) {
      EXPECT_EQ(reading.named[i].kind, c.named[i].kind) << i;
      EXPECT_EQ(reading.named[i].offset, c.named[i].offset) << i;
      EXPECT_EQ(reading.named[i].start, c.named[i].start) << i;
      EXPECT_EQ(reading.named[i].value, c.named[i].value) << i;
    }
    // Against the model, the whole reading must match, including lengths, characters and count,
    // which the loop above does not check.
    EXPECT_EQ(reading, ReadByTheModel(c.form, c.text));
    // The one-call decoder must read the same bytes as the chunked reader.
    EXPECT_EQ(DecodeInForm(c.form, c.text), c.bytes);
  }
}

TEST(Forms, ReadTheSameWhereverTheChunksEnd) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(NameOf(c.form) + " " + ::testing::PrintToString(c.text));
    const Reading whole = ReadWhole(c.form, c.text);
    // Every pair of cuts i <= j gives no, one or two inner boundaries, empty chunks included, so
    // each case is read once for each pair of positions.
    for (std::size_t i = 0; i <= c.text.size(); ++i) {
      for (std::size_t j = i; j <= c.text.size(); ++j) {
        ASSERT_EQ(ReadInChunks(c.form, c.text, {i, j}), whole) << "cut at " << i << ", " << j;
      }
    }
  }
  for (const Form form : kExactForms) {
    SCOPED_TRACE(NameOf(form));
    std::mt19937 rng(54);
    for (int round = 0; round < 300; ++round) {
      // Random form texts of up to 199 pieces, cut finely (steps under 9) and coarsely (steps
      // under 300).
      const std::string text = test_support::RandomFormText(rng, form, rng() % 200);
      const Reading whole = ReadWhole(form, text);
      ASSERT_EQ(ReadInChunks(form, text, RandomCuts(rng, text.size(), 9)), whole)
          << ::testing::PrintToString(text);
      ASSERT_EQ(ReadInChunks(form, text, RandomCuts(rng, text.size(), 300)), whole)
          << ::testing::PrintToString(text);
    }
  }
}

TEST(Forms, ReadAsThePlainModelReads) {
  for (const Form form : kExactForms) {
    SCOPED_TRACE(NameOf(form));
    std::mt19937 rng(55);
    for (int round = 0; round < 2000; ++round) {
      // Up to 59 pieces per text over 2000 rounds, then texts of any bytes, must read as the model
      // reads them.
      const std::string text = test_support::RandomFormText(rng, form, rng() % 60);
      ASSERT_EQ(ReadWhole(form, text), ReadByTheModel(form, text))
          << ::testing::PrintToString(text);
    }
    // And texts of any bytes.
    ForEachRandomText(56, 200, 80, [form](const Text& text, std::mt19937&) {
      EXPECT_EQ(ReadWhole(form, text), ReadByTheModel(form, text));
    });
  }
}

TEST(Forms, EveryByteValueRoundTrips) {
  const std::string all = EveryByteValue();
  for (const Form form : kAllForms) {
    SCOPED_TRACE(NameOf(form));
    // The ascending and the reversed text give each byte different neighbours.
    for (const std::string& bytes : {all, std::string(all.rbegin(), all.rend())}) {
      const std::string written = EncodeInForm(form, bytes);
      // Chunk steps of at most 1, of at most 7, or up to the whole written length. The seed comes
      // from that bound, so each run cuts the same way.
      for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, written.size()}) {
        FormDecoder chunked(form, 10);
        std::string read;
        std::mt19937 rng(static_cast<std::mt19937::result_type>(chunk));
        ForEachChunk(written, RandomCuts(rng, written.size(), static_cast<unsigned>(chunk + 1)),
                     [&](std::string_view part) {
                       AppendChecked(read, FormDecoder::MaxOutput(part.size()),
                                     [&](char* out) { return chunked.Decode(part, out); });
                     });
        AppendChecked(read, FormDecoder::kMaxFinishOutput,
                      [&](char* out) { return chunked.Finish(out); });
        EXPECT_EQ(test_support::Hex(read), test_support::Hex(bytes)) << "chunks up to " << chunk;
        // Nothing may be named, and a decoder of this form must find its own written text to look
        // like this form.
        EXPECT_EQ(chunked.count(), 0u);
        EXPECT_EQ(chunked.LooksLike(), form);
      }
    }
    // Single bytes from 1 up; zero is named rather than read, as with EveryByteValue.
    for (unsigned b = 1; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      ASSERT_EQ(DecodeInForm(form, EncodeInForm(form, one)), one) << b;
    }
  }
}

// A reader that never takes a quick way: the state machine alone.
std::size_t NoQuickWay(const std::uint8_t*, const std::uint8_t*, char*&) { return 0; }

// Long texts as the writer writes them, where the quick ways take nearly
// everything, with something else put in at every place of their blocks:
// every quick way of the machine reads as the state machine alone.
TEST(Forms, QuickWaysReadAsTheStateMachine) {
  // Pieces whole, or parts of pieces, wherever they land.
  static constexpr std::string_view kInserts[] = {
      "",         "0",        "00",    ",",      " ",       "  ",
      "x",        "\\",       "\\x00", "-0",     "0x00",    "128",
      "-129",     "\xD6\xD0", "\x81,", "9999",   ":",       "D6",
      "0XD6",     "\\XD6",    "'",     "]",      "\r\n",    ",128,",
      ",-129,",   ",0,",      ",-0,",  ",,",     ", 0x00,", ", 0x1ff,",
      ", 0xd6 ,", " 00 ",     " 0d6 ", ",1000,", "\\xd6 ",  "\xE4\xB8\xAD\xE6\x96\x87"};
  // Positions counted in UTF-8's characters too: "中文" is two.
  CharacterLengths utf8{};
  // A lead byte's length in UTF-8: below C0 one (ASCII and second bytes alike), C0 to DF two, E0
  // to EF three, and four above. E.g. E4, the first byte of 中, gives 3.
  for (unsigned b = 0; b < 256; ++b) utf8[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  std::mt19937 rng(57);
  for (const Form form : kExactForms) {
    SCOPED_TRACE(NameOf(form));
    // A way that is null is skipped below.
    const std::vector<detail::QuickWay> ways = {detail::PortableQuickWay(form),
                                                detail::Avx512QuickWay(form)};
    std::string bytes(300, '\0');
    // 300 random nonzero bytes, written by the form's own writer, give a long text that the quick
    // ways can take almost whole.
    for (char& b : bytes) b = static_cast<char>(1 + rng() % 255);
    const std::string written = EncodeInForm(form, bytes);
    // Each snippet goes in at each of the first 260 places of the written text; the empty snippet
    // checks the written text itself.
    for (std::size_t at = 0; at < 260; ++at) {
      for (const std::string_view insert : kInserts) {
        const std::string text = written.substr(0, at) + std::string(insert) + written.substr(at);
        // The reference readings use NoQuickWay, which takes nothing, once counted in bytes and
        // once in characters.
        const Reading expected = ReadInChunks(form, text, {}, NoQuickWay);
        const Reading inCharacters = ReadInChunks(form, text, {}, NoQuickWay, false, &utf8);
        for (const detail::QuickWay way : ways) {
          if (way == nullptr) continue;
          ASSERT_EQ(ReadInChunks(form, text, {}, way), expected)
              << ::testing::PrintToString(insert) << " at " << at;
          // Random cuts with steps under 120 make the quick way stop and pick up again between
          // chunks.
          ASSERT_EQ(ReadInChunks(form, text, RandomCuts(rng, text.size(), 120), way), expected)
              << ::testing::PrintToString(insert) << " at " << at;
          ASSERT_EQ(ReadInChunks(form, text, RandomCuts(rng, text.size(), 120), way, false, &utf8),
                    inCharacters)
              << ::testing::PrintToString(insert) << " at " << at << ", in characters";
        }
      }
    }
  }
}

// Where named pieces stop the reading, what comes before the first is
// read, and nothing after it, wherever the chunks end; in decimal the
// piece is the one that PieceFaultFinder names first.
TEST(Forms, AStrictReadingStopsAtTheFirstNamedPiece) {
  // A strict decoder keeps room for one piece and stops at a named piece. It has stopped exactly
  // when it counted one, and it never counts more than one.
  const auto strictly = [](Form form, std::string_view text, const std::vector<std::size_t>& cuts) {
    FormDecoder decoder(form, 1, FormDecoder::Named::kStops);
    std::string read;
    ForEachChunk(text, cuts, [&](std::string_view chunk) {
      AppendChecked(read, FormDecoder::MaxOutput(chunk.size()),
                    [&](char* out) { return decoder.Decode(chunk, out); });
    });
    AppendChecked(read, FormDecoder::kMaxFinishOutput,
                  [&](char* out) { return decoder.Finish(out); });
    EXPECT_EQ(decoder.stopped(), decoder.count() != 0);
    EXPECT_LE(decoder.count(), 1u);
    return std::make_pair(read, FoundIn(decoder.kept()));
  };
  std::mt19937 rng(58);
  for (const Form form : kAllForms) {
    SCOPED_TRACE(NameOf(form));
    for (int round = 0; round < 500; ++round) {
      // Decimal takes texts like the byte-set text, of up to 79 bytes; the other forms take form
      // texts of up to 29 pieces.
      const std::string text =
          form == Form::kDecimal
              ? test_support::RandomText(rng, test_support::TextKind::kByteSetLike, rng() % 80)
              : test_support::RandomFormText(rng, form, rng() % 30);
      FormDecoder lenient(form, 1);
      // The whole text read at once, with room for the most a decode and a finish can write.
      std::string all(FormDecoder::MaxOutput(text.size()) + FormDecoder::kMaxFinishOutput, '\0');
      std::size_t n = lenient.Decode(text, all.data());
      n += lenient.Finish(all.data() + n);
      const auto [read, named] = strictly(form, text, {});
      // If the lenient reading names nothing, the strict one must read the same bytes and name
      // nothing.
      if (lenient.count() == 0) {
        EXPECT_EQ(read, all.substr(0, n));
        EXPECT_TRUE(named.empty());
      } else {
        // The piece the strict reading stopped at must be the one the lenient decoder kept with
        // room for one.
        ASSERT_EQ(named, FoundIn(lenient.kept())) << ::testing::PrintToString(text);
        // The bytes of what comes before the piece, read alone.
        const std::string before = text.substr(0, named[0].offset);
        EXPECT_EQ(test_support::Hex(read), test_support::Hex(DecodeInForm(form, before)))
            << ::testing::PrintToString(text);
      }
      // Stopping must not depend on where the chunks end.
      EXPECT_EQ(strictly(form, text, RandomCuts(rng, text.size(), 12)), strictly(form, text, {}))
          << ::testing::PrintToString(text);
    }
  }
}

// Counted by a code page's own lengths, as the page does: UTF-8 here.
TEST(Forms, PositionsInCharacters) {
  CharacterLengths utf8{};
  // The same UTF-8 lengths as in QuickWaysReadAsTheStateMachine.
  for (unsigned b = 0; b < 256; ++b) utf8[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  struct Case {
    Form form;
    std::string text;
    std::vector<std::uint64_t> characters;
  };
  // E.g. in hex, 中文 is characters 0 and 1 and the blank is 2; "d6" is 3 and 4, another blank is 5,
  // "00" begins at 6, and after a blank at 8, "zz" at 9.
  const Case cases[] = {
      // "中文" is two characters of three bytes each.
      {Form::kSigned, "\xE4\xB8\xAD\xE6\x96\x87,x,-42", {0, 3}},
      {Form::kHex, "\xE4\xB8\xAD\xE6\x96\x87 d6 00 zz", {0, 6, 9}},
      {Form::k0x, "0x1FF, \xE4\xB8\xAD\xE6\x96\x87, 0x00", {0, 6, 10}},
      {Form::kEscape, "\\x\xE4\xB8\xAD\xE6\x96\x87\\x00 zz", {0, 4, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.form) + " " + ::testing::PrintToString(c.text));
    for (std::size_t chunk = 1; chunk <= c.text.size(); ++chunk) {
      std::vector<std::size_t> cuts;
      // Cuts every chunk bytes, so three-byte characters get split across chunks at every size
      // from 1 up.
      for (std::size_t at = chunk; at < c.text.size(); at += chunk) cuts.push_back(at);
      std::vector<std::uint64_t> characters;
      for (const Found& found : ReadInChunks(c.form, c.text, cuts, nullptr, false, &utf8).named) {
        characters.push_back(found.character);
      }
      EXPECT_EQ(characters, c.characters) << "chunks of " << chunk;
    }
  }
}

// Decimal through FormDecoder is the byte-set text's reading as it was:
// ByteSetTextDecoder's bytes, PieceFaultFinder's pieces.
TEST(Forms, DecimalIsTheByteSetTextUnchanged) {
  // Each random text is read by FormDecoder in random chunks and by PieceFaultFinder whole, both
  // keeping up to 100 pieces.
  ForEachRandomText(59, 100, 600, [](const Text& text, std::mt19937& rng) {
    FormDecoder decoder(Form::kDecimal, 100);
    std::string read;
    ForEachChunk(text, RandomCuts(rng, text.size(), 90), [&](std::string_view chunk) {
      AppendChecked(read, FormDecoder::MaxOutput(chunk.size()),
                    [&](char* out) { return decoder.Decode(chunk, out); });
    });
    AppendChecked(read, FormDecoder::kMaxFinishOutput,
                  [&](char* out) { return decoder.Finish(out); });
    EXPECT_EQ(read, DecodeByteSetText(text));
    PieceFaultFinder finder(100);
    finder.Check(text);
    finder.Finish();
    // Both the count and the kept pieces must match PieceFaultFinder's.
    EXPECT_EQ(decoder.count(), finder.count());
    EXPECT_EQ(FoundIn(decoder.kept()), FoundIn(finder.kept()));
    EXPECT_EQ(DecodeInForm(Form::kDecimal, text), DecodeByteSetText(text));
  });
}

// ---- The byte-set text's hint -------------------------------------------------

TEST(FormHint, TellsTheFormAPastedTextLooksLike) {
  // 40 repeats give a 240-byte dump and 320 bytes of escapes, so the hint is checked on texts
  // longer than the short cases too.
  std::string longDump;
  std::string longEscapes;
  for (int i = 0; i < 40; ++i) {
    longDump += "d6 d0 ";
    longEscapes += "\\xd6\\xd0";
  }
  // Each text has the form it should be told to look like. Mixed forms, an odd hex length and
  // numbers cut by blanks fall back to decimal.
  const std::pair<std::string, Form> cases[] = {
      {"214,208", Form::kDecimal},
      {"", Form::kDecimal},
      {"97,0,98", Form::kDecimal},
      {"hello", Form::kDecimal},
      {"97 98", Form::kDecimal},
      {"12 34,56 78", Form::kDecimal},  // numbers cut by blanks, not hex
      {"-42,-48", Form::kSigned},
      {"[-42, -48]", Form::kSigned},
      {"[-42, -48, 12, 200]", Form::kSigned},
      {"97,0,-1", Form::kSigned},
      {"-42,300", Form::kDecimal},  // 300 is outside -128..255
      {"-129,-48", Form::kDecimal},
      {"+12,256", Form::kDecimal},
      {"d6 d0", Form::kHex},
      {"d6,d0,12", Form::kHex},
      {"D6D0CEC4", Form::kHex},
      {"d6:d0:ce", Form::kHex},
      {longDump, Form::kHex},
      {"d6d", Form::kDecimal},
      {"0xd6, 0xd0", Form::k0x},
      {"{0xD6, 0XD0}", Form::k0x},
      {"[0xd6, 0xd0,]", Form::k0x},
      {"\\xd6\\xd0", Form::kEscape},
      {"b'\\xd6\\xd0'", Form::kEscape},
      {"\"\\xd6 \\xd0\"", Form::kEscape},
      {longEscapes, Form::kEscape},
      {"-42,d6", Form::kDecimal},
      {"0xd6,\\xd0", Form::kDecimal},
  };
  for (const auto& [text, form] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    // A decimal decoder keeping one piece reads the whole text; its hint is compared by name so a
    // failure prints names.
    FormDecoder decoder(Form::kDecimal, 1);
    std::string read(FormDecoder::MaxOutput(text.size()) + FormDecoder::kMaxFinishOutput, '\0');
    std::size_t n = decoder.Decode(text, read.data());
    n += decoder.Finish(read.data() + n);
    EXPECT_EQ(NameOf(decoder.LooksLike()), NameOf(form));
    // What decimal reads is not changed by it.
    EXPECT_EQ(read.substr(0, n), DecodeByteSetText(text));
    // Told wherever the chunks end.
    for (std::size_t chunk = 1; chunk < text.size(); chunk += 3) {
      // The finder gets chunks of 1, 4, 7 and so on below the text's length; substr clamps the
      // last chunk at the text's end. An empty text skips this loop.
      PieceFaultFinder finder(1);
      for (std::size_t at = 0; at < text.size(); at += chunk) finder.Check(text.substr(at, chunk));
      finder.Finish();
      EXPECT_EQ(NameOf(finder.LooksLike()), NameOf(form)) << "chunks of " << chunk;
    }
  }
}

}  // namespace
}  // namespace plimsett
