// The chunked encoder and decoder against the one-shot conversions, with the
// input cut everywhere: inside numbers, after signs, between a lead byte and
// its second byte, inside full-width digits and between CR and LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "tests/core/chunk_checks.h"
#include "tests/core/random_cases.h"

namespace plimsett {
namespace {

using test_support::AppendChecked;
using test_support::ForEachChunk;
using test_support::ForEachRandomText;

// Each chunk goes to the same encoder with exactly MaxOutput(chunk.size()) bytes of room, guarded
// against overrun. No Finish is called, so the joined per-chunk outputs alone must equal the
// one-shot encoding.
Text EncodeInChunks(std::string_view input, const std::vector<std::size_t>& cuts) {
  ByteSetTextEncoder encoder;
  Text result;
  ForEachChunk(input, cuts, [&](std::string_view chunk) {
    AppendChecked(result, ByteSetTextEncoder::MaxOutput(chunk.size()),
                  [&](char* out) { return encoder.Encode(chunk, out); });
  });
  return result;
}

// A piece cut by a chunk boundary has to be completed by a later Decode call or by Finish. Finish
// is given kMaxFinishOutput bytes of room and is checked like every other call.
Text DecodeInChunks(std::string_view input, const std::vector<std::size_t>& cuts) {
  ByteSetTextDecoder decoder;
  Text result;
  ForEachChunk(input, cuts, [&](std::string_view chunk) {
    AppendChecked(result, ByteSetTextDecoder::MaxOutput(chunk.size()),
                  [&](char* out) { return decoder.Decode(chunk, out); });
  });
  AppendChecked(result, ByteSetTextDecoder::kMaxFinishOutput,
                [&](char* out) { return decoder.Finish(out); });
  return result;
}

void ExpectChunkedMatchesOneShot(std::string_view input, const std::vector<std::size_t>& cuts) {
  // Names the cut list in any failure message, since one input is tried under many cuts.
  SCOPED_TRACE(::testing::Message() << "cut at " << ::testing::PrintToString(cuts));
  EXPECT_EQ(EncodeInChunks(input, cuts), EncodeByteSetText(input));
  EXPECT_EQ(DecodeInChunks(input, cuts), DecodeByteSetText(input));
}

// Cuts ascend in steps of 0 to 79, and a step of 0 repeats a cut and so gives an empty chunk. The
// last cut is clamped to size, which ends the loop: for size 100 and steps 50 then 60, the cuts
// are {50, 100}, and ForEachChunk then takes a final empty chunk from 100 to 100.
std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < size;) {
    at += rng() % 80;  // empty chunks included
    cuts.push_back(std::min(at, size));
  }
  return cuts;
}

// Hand-picked inputs whose cuts fall inside the awkward cases: signs, values past 2^32, two-byte
// characters, a lead byte at the very end, and CR LF pairs.
const std::string_view kTricky[] = {
    "97,98,99",
    "-97,+98, 99,--1,- 2",
    "2147483648,4294967393,99999999999,",
    "\xA3\xB9\xA3\xB7,\xA3\xAD\xA3\xB1,\xA3\xAB"
    "2",  // ９７,－１,＋2
    "97\xA3\xAC"
    "98,\xA1\xA1"
    "5",  // 97，98,　5
    "\xD6\xD0,97,\x81,98,\xFF\x80,99",
    "97\r\n98,\r\n99,\r,\n",
    "1,\xD6",
    "65535,,300,,",
    "-",
    "abc,1x2,3 4,",
    "214,208,186,186,215,214,97,13,10,98,1,2,3,44,55,66,100,200,255,9,99,199,0,0,0",
};

TEST(Chunked, EverySplitIntoTwoAndThree) {
  for (const std::string_view input : kTricky) {
    SCOPED_TRACE(::testing::PrintToString(input));
    // i and j each run from 0 to the size, so empty first, middle and last chunks are all tried.
    for (std::size_t i = 0; i <= input.size(); ++i) {
      for (std::size_t j = i; j <= input.size(); ++j) ExpectChunkedMatchesOneShot(input, {i, j});
    }
  }
}

TEST(Chunked, OneByteAtATime) {
  ForEachRandomText(3, 20, 200, [](const Text& input, std::mt19937&) {
    // Cuts at 0, 1, …, size-1 give an empty first chunk and then one byte per chunk.
    std::vector<std::size_t> cuts(input.size());
    for (std::size_t at = 0; at < cuts.size(); ++at) cuts[at] = at;
    ExpectChunkedMatchesOneShot(input, cuts);
  });
}

// Long inputs so that the fast paths, which want many bytes in one chunk,
// are cut too: encoded texts (what the decoder mostly sees) and raw ones.
TEST(Chunked, RandomChunkings) {
  ForEachRandomText(11, 30, 3000, [](const Text& text, std::mt19937& rng) {
    const Text encoded = EncodeByteSetText(text);
    // Each text is tried raw and encoded, each with its own random cuts.
    ExpectChunkedMatchesOneShot(text, RandomCuts(rng, text.size()));
    ExpectChunkedMatchesOneShot(encoded, RandomCuts(rng, encoded.size()));
  });
}

TEST(Chunked, EncoderNeedsNoRoomBeyondItsResult) {
  ForEachRandomText(5, 100, 100, [](const Text& text, std::mt19937&) {
    Text result;
    // The room is exactly the encoded length, so the guard fails if the encoder writes even one
    // scratch byte past its result.
    AppendChecked(result, EncodedLength(text),
                  [&](char* out) { return ByteSetTextEncoder().Encode(text, out); });
    EXPECT_EQ(result, EncodeByteSetText(text));
  });
}

TEST(Chunked, DecoderStartsAfreshAfterFinish) {
  ByteSetTextDecoder decoder;
  // One decoder is reused across three inputs, with Finish after each. The expected result joins
  // three separate decodes, so Finish must leave no state behind: otherwise the "-9" could run on
  // into the "7" that follows.
  Text result;
  for (const std::string_view input : {"-9", "7,\xD6", "8"}) {
    AppendChecked(result, ByteSetTextDecoder::MaxOutput(input.size()),
                  [&](char* out) { return decoder.Decode(input, out); });
    AppendChecked(result, ByteSetTextDecoder::kMaxFinishOutput,
                  [&](char* out) { return decoder.Finish(out); });
  }
  EXPECT_EQ(result, DecodeByteSetText("-9") + DecodeByteSetText("7,\xD6") + DecodeByteSetText("8"));
}

}  // namespace
}  // namespace plimsett
