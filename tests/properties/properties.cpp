/*
 * Checks the byte-set-text conversions and the primitives under them against properties that must
 * hold for any input. Each Check function runs the code under test, compares it with a reference
 * composition or a plain model, runs it again into reused buffers and in chunks, and returns the
 * failures as one message, empty when all hold. A Report collects the failures of one call and
 * builds text only for those. Got, CheckChunked and CheckIntoReusedBuffers hold the phrasing and
 * checks the calls share. CheckPieceFaults works out the expected faulty pieces itself through
 * TakenWhole, then compares the finder with that result three ways: whole, chunked and beside the
 * decoder.
 */
#include "tests/properties/properties.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_set_text.h"
#include "core/piece_faults.h"
#include "core/primitives.h"
#include "tests/properties/models.h"
#include "tests/support/literal_composition.h"

namespace plimsett::properties {

namespace {

// Gathers the properties that failed for one call. Messages are only made
// for failures, so checking stays cheap in the fuzzers' hot loop.
class Report {
 public:
  // The call is named as function(arguments...), quoted once it has failed.
  Report(const char* function, std::string_view argument,
         std::optional<std::string_view> second = std::nullopt)
      : function_(function), argument_(argument), second_(second) {}

  // Failures are joined with "; " so that several show in one message, and the first gets no
  // separator.
  void Fail(const std::string& what) { failures_ += (failures_.empty() ? "" : "; ") + what; }
  // An empty mismatch means the sub-check passed, so nothing is recorded.
  void FailIfAny(const std::string& mismatch, const std::string& context) {
    if (!mismatch.empty()) Fail(context + ": " + mismatch);
  }
  // The second argument appears only when one was given, as in CheckSplitText, giving a message
  // such as SplitText("a,b", ","): followed by the failures.
  std::string Result() const {
    if (failures_.empty()) return "";
    const std::string more = second_ ? ", " + Quoted(*second_) : "";
    return function_ + "(" + Quoted(argument_) + more + "): " + failures_;
  }

 private:
  std::string function_;
  // The arguments are held as views, so the caller's text must outlive the Report until Result has
  // been taken.
  std::string_view argument_;
  std::optional<std::string_view> second_;
  std::string failures_;
};

// The suffix for a "differs" failure, with both strings quoted.
std::string Got(std::string_view actual, std::string_view expected) {
  return " (" + Quoted(actual) + " instead of " + Quoted(expected) + ")";
}

// A chunked run passes only when it reports no fault and its output equals the result for the
// whole input.
void CheckChunked(Report& report, const ChunkedResult& chunked, std::string_view whole,
                  const std::string& how) {
  report.FailIfAny(chunked.fault, how);
  if (chunked.output != whole) report.Fail(how + " differs" + Got(chunked.output, whole));
}

// Writes into buffers that hold old content, with room to spare and with
// almost none, so that both ways of writing into a reused buffer are taken.
void CheckIntoReusedBuffers(Report& report, std::string_view input, std::string_view whole,
                            void (*into)(std::string_view, std::string&)) {
  // Two rooms are tried: none beyond what "stale" already needs, and four bytes per input byte
  // plus 16. Either way the stale content must be replaced entirely, not appended to.
  for (const std::size_t room : {std::size_t{0}, 4 * input.size() + 16}) {
    std::string reused = "stale";
    reused.reserve(room);
    into(input, reused);
    if (reused != whole) report.Fail("into a reused buffer" + Got(reused, whole));
  }
}

// A prefix and a decimal number. Appended rather than added, as GCC 12
// warns falsely on a literal plus a temporary string.
std::string Spelled(std::string_view prefix, std::int64_t number) {
  std::string spelled(prefix);
  spelled += std::to_string(number);
  return spelled;
}

// In the double-byte scans below, a byte of 0x80 or more starts a two-byte character, and any
// other byte is a character by itself.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

std::string CheckEncode(std::string_view text, const Cuts& cuts) {
  Report report("EncodeByteSetText", text);
  const std::string encoded = EncodeByteSetText(text);
  const std::string composed = reference::EncodeByPrimitives(text);
  if (encoded != composed) report.Fail("differs from the composition" + Got(encoded, composed));
  // EncodedLength must give the exact size of the output, not a bound on it.
  if (EncodedLength(text) != encoded.size()) report.Fail("EncodedLength is not its length");
  report.FailIfAny(WrittenFormMismatch(encoded, text), "not the written form of the text");
  const std::string back = DecodeByteSetText(encoded);
  // Decoding leaves zero bytes out, so the round trip is compared with the text less those bytes.
  const std::string kept = WithoutZeroBytes(text);
  if (back != kept) report.Fail("does not decode back" + Got(back, kept));
  CheckIntoReusedBuffers(report, text, encoded, EncodeByteSetTextInto);
  CheckChunked(report, EncodeInChunks(text, cuts), encoded, "chunked");
  CheckChunked(report, EncodeIntoExactRoom(text), encoded, "into a room of its exact length");
  return report.Result();
}

std::string CheckDecode(std::string_view byteSetText, const Cuts& cuts) {
  Report report("DecodeByteSetText", byteSetText);
  const std::string decoded = DecodeByteSetText(byteSetText);
  const std::string composed = reference::DecodeByPrimitives(byteSetText);
  if (decoded != composed) report.Fail("differs from the composition" + Got(decoded, composed));
  if (decoded.find('\0') != std::string::npos) report.Fail("holds a zero byte");
  // Each comma-separated piece gives at most four bytes, so the piece count bounds the output:
  // "1,2" has two pieces and may decode to at most 8 bytes.
  const std::size_t pieces = SplitText(byteSetText, ",").size();
  if (decoded.size() > 4 * pieces) report.Fail("more than four bytes per piece");
  // Re-encoding the output and decoding it again must give the same bytes, so decoded output is a
  // fixed point of the round trip.
  const std::string encoded = EncodeByteSetText(decoded);
  report.FailIfAny(WrittenFormMismatch(encoded, decoded), "its encoding " + Quoted(encoded));
  const std::string again = DecodeByteSetText(encoded);
  if (again != decoded) report.Fail("decoding its encoding differs" + Got(again, decoded));
  CheckIntoReusedBuffers(report, byteSetText, decoded, DecodeByteSetTextInto);
  CheckChunked(report, DecodeInChunks(byteSetText, cuts), decoded, "chunked");
  return report.Result();
}

namespace {

// Whether the plain reading of one piece takes it as exactly one byte, or
// as nothing lost (empty, or blanks).
bool TakenWhole(std::string_view piece) {
  // A lone lead byte at the very end is folded away, but is a byte lost.
  std::size_t at = 0;
  while (at < piece.size()) at += static_cast<unsigned char>(piece[at]) >= 0x80 ? 2 : 1;
  // The walk overshoots only when the last byte is a lead byte with no byte after it. For a
  // three-byte piece ending so, at goes 0, 1, 2 and then 4, which is past 3.
  if (at > piece.size()) return false;
  // The model does the folding, so the expected reading does not depend on the FoldFullWidth under
  // test.
  const std::string folded = ModelFoldFullWidth(piece);
  // The blanks are the space and \t through \r: tab, line feed, vertical tab, form feed and
  // carriage return.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t first = 0;
  std::size_t end = folded.size();
  while (first < end && blank(folded[first])) ++first;
  while (end > first && blank(folded[end - 1])) --end;
  std::string_view number(folded.data() + first, end - first);
  if (number.empty()) return true;
  if (number.front() == '+') number.remove_prefix(1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  // The three-digit check comes first, which keeps stoi from overflowing on long digit runs such
  // as "99999999999".
  return number.size() <= 3 && std::stoi(std::string(number)) >= 1 &&
         std::stoi(std::string(number)) <= 255;
}

std::vector<PieceFault> FaultsInChunks(std::string_view text, const Cuts& cuts) {
  PieceFaultFinder finder(text.size() + 1);
  // Every chunk is fed in order, and Finish is called only afterwards, before kept() is read.
  ForEachChunk(text, cuts, [&](std::string_view chunk) { finder.Check(chunk); });
  finder.Finish();
  return finder.kept();
}

// As FaultsInChunks, where the finder leaves out the pieces the decoder
// found sound in each chunk; false in `sound` if one of those is named when
// checked alone.
std::vector<PieceFault> FaultsBesideTheDecoder(std::string_view text, const Cuts& cuts,
                                               bool& sound) {
  PieceFaultFinder finder(text.size() + 1);
  ByteSetTextDecoder decoder;
  sound = true;
  ForEachChunk(text, cuts, [&](std::string_view chunk) {
    std::string out(ByteSetTextDecoder::MaxOutput(chunk.size()), '\0');
    ByteSetTextDecoder::Sound found;
    decoder.Decode(chunk, out.data(), found);
    // found.begin and found.end bound the span the decoder took as sound within this chunk.
    const std::string_view skipped = chunk.substr(found.begin, found.end - found.begin);
    // The span is checked with a fresh finder: it must hold no fault, and if it is not empty it
    // must end on a comma, that is, at a piece boundary.
    PieceFaultFinder alone(1);
    alone.Check(skipped);
    alone.Finish();
    if (alone.count() != 0 || (!skipped.empty() && skipped.back() != ',')) sound = false;
    // The chunk is fed as three parts in order: the part before the span, the span skipped as
    // sound, and the part after it. Its results must then match the run over the whole text,
    // offsets included.
    finder.Check(chunk.substr(0, found.begin));
    finder.SkipSound(skipped);
    finder.Check(chunk.substr(found.end));
  });
  finder.Finish();
  return finder.kept();
}

bool SameFaults(const std::vector<PieceFault>& a, const std::vector<PieceFault>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PieceFault& x, const PieceFault& y) {
                      // All five fields must agree. std::equal over both ranges also fails when
                      // the counts differ.
                      return x.kind == y.kind && x.offset == y.offset && x.length == y.length &&
                             x.value == y.value && x.start == y.start;
                    });
}

}  // namespace

std::string CheckPieceFaults(std::string_view byteSetText, const Cuts& cuts) {
  Report report("PieceFaultFinder", byteSetText);
  std::vector<std::uint64_t> expected;
  std::uint64_t offset = 0;
  for (const Text& piece : SplitText(byteSetText, ",")) {
    // Offsets advance by the piece length plus one for the comma. For "1,x,3" the pieces start at
    // 0, 2 and 4, and only "x", at 2, is expected.
    if (!TakenWhole(piece)) expected.push_back(offset);
    offset += piece.size() + 1;
  }
  // With no cuts, the whole text is one run, and that run is the reference for the chunked runs.
  const std::vector<PieceFault> whole = FaultsInChunks(byteSetText, {});
  std::vector<std::uint64_t> named;
  for (const PieceFault& fault : whole) {
    named.push_back(fault.offset);
    const std::string_view piece = byteSetText.substr(fault.offset, fault.length);
    // Each named piece, decoded alone, must give the bytes the fault carries.
    if (DecodeByteSetText(piece) != fault.Bytes()) {
      report.Fail("the piece at " + std::to_string(fault.offset) + " decodes to other bytes");
    }
  }
  if (named != expected) report.Fail("names other pieces than the plain reading");
  if (!SameFaults(FaultsInChunks(byteSetText, cuts), whole)) report.Fail("chunked, names others");
  bool sound = true;
  if (!SameFaults(FaultsBesideTheDecoder(byteSetText, cuts, sound), whole)) {
    report.Fail("beside the decoder, names others");
  }
  if (!sound) report.Fail("the decoder found a piece sound that is named");
  return report.Result();
}

std::string CheckSplitText(std::string_view text, std::string_view separator) {
  Report report("SplitText", text, separator);
  const TextList pieces = SplitText(text, separator);
  // For empty text the result must be no pieces at all. For an empty separator it must be the
  // whole text as a single piece.
  if (text.empty() || separator.empty()) {
    const TextList expected = text.empty() ? TextList{} : TextList{Text(text)};
    if (pieces != expected) report.Fail("not the whole text as its only piece, or none if empty");
    return report.Result();
  }
  const std::size_t n = text.size();
  const std::size_t m = separator.size();
  std::string joined;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k != 0) joined += separator;
    joined += pieces[k];
  }
  // The text ends in one separator after the joined pieces. For "a,b," split at ",", the pieces
  // are "a" and "b", joined "a,b" has length 3, and 3 + 1 == 4.
  const bool finalSeparator = !pieces.empty() && joined.size() + m == n &&
                              text.substr(0, joined.size()) == joined &&
                              text.substr(joined.size()) == separator;
  if (joined != text && !finalSeparator) {
    report.Fail("the joined pieces are neither the text nor it less a final separator");
    return report.Result();
  }
  std::size_t start = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::size_t end = start + pieces[k].size();
    const bool separatorFollows = k + 1 < pieces.size() || finalSeparator;
    const std::string which = "piece " + std::to_string(k + 1);
    // Only a piece that is followed by a separator may be empty.
    if (!separatorFollows && pieces[k].empty()) report.Fail("an empty last piece");
    // The positions the scan visits inside the piece: character starts.
    std::size_t at = start;
    while (at < end) {
      if (at + m <= n && text.compare(at, m, separator) == 0) {
        report.Fail(which + " holds a separator where a character begins");
        break;
      }
      // When a lead byte is the very last byte, the scan stops short of end. That is checked only
      // when a separator follows, which cannot happen here.
      if (IsLeadByte(text[at]) && at + 1 == n) break;  // a lone lead byte ends the scan
      at += IsLeadByte(text[at]) ? 2 : 1;
    }
    // Steps of one or two must land exactly on the piece's end, so the separator after it starts
    // where a character begins.
    if (separatorFollows && at != end) report.Fail(which + " ends inside a character");
    // The next piece starts past the separator that follows this one, if any.
    start = end + (separatorFollows ? m : 0);
  }
  return report.Result();
}

std::string CheckTextToInt32(std::string_view text) {
  Report report("TextToInt32", text);
  const std::int32_t value = TextToInt32(text);
  const std::int32_t model = ModelTextToInt32(text);
  if (value != model) {
    report.Fail("is " + std::to_string(value) + ", the model says " + std::to_string(model));
  }
  const std::string folded = FoldFullWidth(text);
  const std::string foldedByModel = ModelFoldFullWidth(text);
  if (folded != foldedByModel) report.Fail("FoldFullWidth differs" + Got(folded, foldedByModel));
  // Reading must not depend on folding, so the folded text must give the same value.
  if (TextToInt32(folded) != value) report.Fail("reads another value once folded");
  return report.Result();
}

std::string CheckReadsBack(std::int32_t value) {
  const std::string plain = std::to_string(value);
  Report report("TextToInt32 reading back", plain);
  // The value is widened to 64 bits, so the wrapped spellings below are computed without overflow.
  const std::int64_t wide = value;
  constexpr std::int64_t kWrap = std::int64_t{1} << 32;
  std::string fullWidth;
  for (const char c : plain) {
    // Each ASCII digit or minus sign becomes two bytes: the lead byte 0xA3, then the character
    // plus 0x80.
    fullWidth += '\xA3';
    fullWidth += static_cast<char>(c + 0x80);  // ０..９ and －
  }
  // Worked examples: the unsigned spelling of -1 is "4294967295", and -1 + 5 * 2^32 is
  // "21474836479". The minus spelling of 5 is "-4294967291", while for a negative value it is the
  // plain one. The padded spelling of -7 is "-0007", and of 7 it is "+0007".
  const std::vector<std::string> spellings = {
      plain,
      "\t\n\v\f\r " + plain,
      "\xA1\xA1" + plain,  // after an ideographic space
      fullWidth,
      plain + "abc",
      plain + ",1",
      plain + "\r\n98",
      std::to_string(static_cast<std::uint32_t>(value)),
      std::to_string(wide + 5 * kWrap),
      Spelled("-", kWrap - (wide < 0 ? wide + kWrap : wide)),
      Spelled(wide < 0 ? "-000" : "+000", wide < 0 ? -wide : wide),
  };
  for (const std::string& spelling : spellings) {
    const std::int32_t read = TextToInt32(spelling);
    // Each spelling that reads another value is named, together with the value it read.
    if (read != value) report.Fail(Quoted(spelling) + " reads " + std::to_string(read));
  }
  return report.Result();
}

}  // namespace plimsett::properties
