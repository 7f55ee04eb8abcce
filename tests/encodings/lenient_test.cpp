// The lenient loops over the one decoder and encoder, as the page reads:
// what each fault becomes, which bytes it names and where, and the same
// wherever the chunks end (a chunk boundary at every place, and one byte a
// chunk).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "tests/support/hex.h"

namespace plimsett::encodings {
namespace {

using test_support::Hex;

// What a conversion gave and named: the output, then each fault as
// "offset:bytes" (the decoder) or "number:kind:offset:bytes" (the encoder).
struct Outcome {
  std::string output;
  std::vector<std::string> named;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << Hex(outcome.output) << " named";
  for (const std::string& one : outcome.named) *out << " " << one;
}

// The cuts to try: none, one at every place, and every byte alone.
std::vector<std::vector<std::size_t>> CutsOf(std::size_t size) {
  std::vector<std::vector<std::size_t>> all = {{}};
  std::vector<std::size_t> everyByte;
  for (std::size_t at = 1; at < size; ++at) {
    all.push_back({at});
    everyByte.push_back(at);
  }
  all.push_back(everyByte);
  return all;
}

// Each chunk in a room of exactly what the converter promises, and guard
// bytes after it that must stay as they are.
template <typename Convert>
std::string InChunks(std::string_view input, const std::vector<std::size_t>& cuts,
                     std::size_t (*room)(CodePage&, std::size_t), CodePage& page, Convert convert) {
  std::string output;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : input.size();
    const std::string chunk(input.substr(from, to - from));
    std::string out(room(page, chunk.size()) + 8, '\x5A');
    const std::string_view written = convert(chunk, k == cuts.size(), out.data());
    EXPECT_EQ(out.substr(out.size() - 8), std::string(8, '\x5A')) << "past the room";
    output += written;
    from = to;
  }
  return output;
}

Outcome Decoded(unsigned number, std::string_view bytes, const std::vector<std::size_t>& cuts) {
  CodePage page(number);
  CodePageDecoder decoder(page);
  Outcome outcome;
  outcome.output = InChunks(
      bytes, cuts, [](CodePage& p, std::size_t n) { return p.MaxDecoded(n); }, page,
      [&](std::string_view chunk, bool last, char* out) {
        const std::size_t size =
            decoder.DecodeReplacing(chunk, last, out, [&](std::string_view bad, std::uint64_t at) {
              outcome.named.push_back(std::to_string(at) + ":" + Hex(bad));
            });
        return std::string_view(out, size);
      });
  return outcome;
}

Outcome Encoded(unsigned number, std::string_view text, const std::vector<std::size_t>& cuts) {
  CodePage page(number);
  CodePageEncoder encoder(page,
                          {.skipByteOrderMark = true, .asField = true, .loneSurrogates = true});
  Outcome outcome;
  outcome.output = InChunks(
      text, cuts, [](CodePage& p, std::size_t n) { return p.MaxEncoded(n); }, page,
      [&](std::string_view chunk, bool last, char* out) {
        return encoder.EncodeReplacing(chunk, last, out, [&](const CodePageEncoder::Fault& fault) {
          outcome.named.push_back(std::to_string(fault.number) + ":" +
                                  std::to_string(static_cast<int>(fault.kind)) + ":" +
                                  std::to_string(fault.offset) + ":" + Hex(fault.bytes));
        });
      });
  return outcome;
}

struct Case {
  unsigned codePage;
  std::string input;
  Outcome expected;
};

// Each case converted whole and cut everywhere (CutsOf) gives what it says.
void ExpectAtEveryCut(const std::vector<Case>& cases,
                      Outcome (*convert)(unsigned, std::string_view,
                                         const std::vector<std::size_t>&)) {
  for (const Case& c : cases) {
    for (const auto& cuts : CutsOf(c.input.size())) {
      SCOPED_TRACE("code page " + std::to_string(c.codePage) + ", " + Hex(c.input) + ", " +
                   std::to_string(cuts.size()) + " cuts from " +
                   (cuts.empty() ? "-" : std::to_string(cuts[0])));
      EXPECT_EQ(convert(c.codePage, c.input, cuts), c.expected);
    }
  }
}

constexpr char kFffd[] = "\xEF\xBF\xBD";

// A lead byte with ASCII after it is bad alone, and the ASCII read again; a
// pair that is no character is bad whole; GB18030 reads again all but the
// lead byte of a four-byte code broken off, but a whole four-byte code
// without a character; what the end cuts off is bad whole.
TEST(Lenient, DecodingNamesTheBadBytesAndReadsTheRestAgain) {
  const std::string fffd = kFffd;
  const std::vector<Case> cases = {
      {936, "a\x81 z", {"a" + fffd + " z", {"1:81"}}},
      {936, "\x81\xFFz", {fffd + "z", {"0:81FF"}}},
      {936, "\xD6\xD0\x81", {"\xE4\xB8\xAD" + fffd, {"2:81"}}},
      {1253, "a\xAA", {"a" + fffd, {"1:AA"}}},
      {54936, "\x81\x30\x20", {fffd + "0 ", {"0:81"}}},
      {54936, "\x81\x30\x81\x20", {fffd + "0" + fffd + " ", {"0:81", "2:81"}}},
      {54936, "\x84\x31\xA5\x30z", {fffd + "z", {"0:8431A530"}}},
      {54936, "a\x81\x30\x81", {"a" + fffd, {"1:813081"}}},
      {54936, "\x80\xFF", {fffd + fffd, {"0:80", "1:FF"}}},
      {65001, "a\xE4\xB8", {"a" + fffd, {"1:E4B8"}}},
      {65001, "\xC0\xAFz", {fffd + fffd + "z", {"0:C0", "1:AF"}}},
      {437, "\x01\xFF", {"\x01\xC2\xA0", {}}},
  };
  ExpectAtEveryCut(cases, Decoded);
}

// Each fault is one `?` but a zero, which is left out; not UTF-8 is named
// by its offset, the rest by the number of its character; a lone surrogate
// is one; a mark at the very start is no text.
TEST(Lenient, EncodingReplacesAndNumbersEachFault) {
  using Kind = CodePageEncoder::Fault::Kind;
  using namespace std::string_literals;
  const auto named = [](int number, Kind kind, int offset, std::string_view bytes) {
    return std::to_string(number) + ":" + std::to_string(static_cast<int>(kind)) + ":" +
           std::to_string(offset) + ":" + Hex(bytes);
  };
  const std::vector<Case> cases = {
      {1252, "a\xE4\xB8\xADz", {"a?z", {named(2, Kind::kNoForm, 1, "\xE4\xB8\xAD")}}},
      {936, "\xEF\xBB\xBFz\x00z"s, {"zz", {named(2, Kind::kZero, 4, "\x00"s)}}},
      {936, "a\xC3(", {"a?(", {named(2, Kind::kNotUtf8, 1, "\xC3")}}},
      {936, "a\xED\xA0\x80z", {"a?z", {named(2, Kind::kLoneSurrogate, 1, "\xED\xA0\x80")}}},
      {936,
       "a\xED\xA0z",
       {"a??z", {named(2, Kind::kNotUtf8, 1, "\xED"), named(3, Kind::kNotUtf8, 2, "\xA0")}}},
      {936,
       "a\xED\xA0",
       {"a??", {named(2, Kind::kNotUtf8, 1, "\xED"), named(3, Kind::kNotUtf8, 2, "\xA0")}}},
      {936, "\xE4\xB8\xAD\xE4\xB8", {"\xD6\xD0?", {named(2, Kind::kNotUtf8, 3, "\xE4\xB8")}}},
      {437, "\xE2\x95\xAC\xE2\x82\xAC", {"\xCE?", {named(2, Kind::kNoForm, 3, "\xE2\x82\xAC")}}},
      {54936, "\xC2\x80\xF0\x9F\x98\x80", {"\x81\x30\x81\x30\x94\x39\xFC\x36", {}}},
  };
  ExpectAtEveryCut(cases, Encoded);
}

}  // namespace
}  // namespace plimsett::encodings
