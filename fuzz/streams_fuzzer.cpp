// The chunk-by-chunk conversions of bytesettext --code-page, as it chains
// them, fed the input cut at random places against the whole input
// converted at once. Encode: the text through CodePageEncoder, then what
// that gives, cut again, through ByteSetTextEncoder; against one Encode and
// EncodeByteSetText. Decode, of the text and of the whole encode's result:
// ByteSetTextDecoder, then what it gives, cut again, through
// CodePageDecoder; against DecodeByteSetText and one Decode. The same
// result, or the same refusal, at the same offset. And the lenient loops
// as the page reads, the text's bytes read in the code page and the text
// written in it: the same output and the same faults named. The code page
// is one of those --code-page takes, named by number in the last two control bytes
// (so that a seed stays on its code page whatever the table holds; another
// number chooses one by its remainder), and the byte before them chooses,
// chunk by chunk, the call that may hand a chunk back as it is
// (EncodeOrPass, DecodeOrPass) or the one that always writes. Every chunk
// is a heap block of its exact size and every call writes into a room of
// exactly what it promises to need, so a read or write past either shows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "fuzz/fuzz_input.h"

namespace {

using plimsett::ByteSetTextDecoder;
using plimsett::ByteSetTextEncoder;
using plimsett::encodings::CodePage;
using plimsett::encodings::CodePageDecoder;
using plimsett::encodings::CodePageEncoder;
using plimsett::encodings::Unconvertible;
using plimsett::properties::Cuts;
using plimsett::properties::ExactCopy;

// What a chain gave: its output, and what refused the input, if anything.
struct Outcome {
  std::string output;
  std::string refusal;
  std::string named;  // what a lenient loop named, a line each
};

std::vector<std::unique_ptr<CodePage>> codePages;

// Hands `take` each chunk of `bytes` as cut at `cuts`, in a heap block of
// its exact size, with its number.
template <typename Take>
void InChunks(std::string_view bytes, const Cuts& cuts, Take take) {
  std::size_t from = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t to = k < cuts.size() ? cuts[k] : bytes.size();
    const ExactCopy chunk(bytes.substr(from, to - from));
    take(chunk.view(), k);
    from = to;
  }
}

// The cuts of a chain's first step where its second cuts what the first
// gave: as far into `size` bytes as each is into `of`.
Cuts Scaled(const Cuts& cuts, std::size_t of, std::size_t size) {
  Cuts scaled;
  for (const std::size_t cut : cuts) scaled.push_back(of == 0 ? 0 : cut * size / of);
  return scaled;
}

// A room of exactly `size` bytes.
std::unique_ptr<char[]> Room(std::size_t size) { return std::make_unique<char[]>(size); }

// `passing`: which chunks go through the call that may hand them back.
Outcome Encode(CodePage& page, std::string_view text, const Cuts& cuts, unsigned passing) {
  Outcome outcome;
  std::string bytes;
  CodePageEncoder encoder(page);
  try {
    InChunks(text, cuts, [&](std::string_view chunk, std::size_t k) {
      const auto room = Room(encoder.MaxOutput(chunk.size()));
      if ((passing >> (k % 8) & 1) != 0) {
        bytes.append(encoder.EncodeOrPass(chunk, room.get()));
      } else {
        bytes.append(room.get(), encoder.Encode(chunk, room.get()));
      }
    });
    encoder.Finish();
  } catch (const Unconvertible& refusal) {
    outcome.refusal = refusal.what();
    return outcome;
  }
  if (cuts.empty()) {
    outcome.output = plimsett::EncodeByteSetText(bytes);
    return outcome;
  }
  ByteSetTextEncoder byteSet;
  InChunks(bytes, Scaled(cuts, text.size(), bytes.size()), [&](std::string_view chunk, auto) {
    const auto room = Room(ByteSetTextEncoder::MaxOutput(chunk.size()));
    outcome.output.append(room.get(), byteSet.Encode(chunk, room.get()));
  });
  return outcome;
}

Outcome Decode(CodePage& page, std::string_view numbers, const Cuts& cuts, unsigned passing) {
  std::string bytes;
  if (cuts.empty()) {
    bytes = plimsett::DecodeByteSetText(numbers);
  } else {
    ByteSetTextDecoder byteSet;
    InChunks(numbers, cuts, [&](std::string_view chunk, auto) {
      const auto room = Room(ByteSetTextDecoder::MaxOutput(chunk.size()));
      bytes.append(room.get(), byteSet.Decode(chunk, room.get()));
    });
    const auto room = Room(ByteSetTextDecoder::kMaxFinishOutput);
    bytes.append(room.get(), byteSet.Finish(room.get()));
  }
  Outcome outcome;
  CodePageDecoder decoder(page);
  try {
    InChunks(bytes, Scaled(cuts, numbers.size(), bytes.size()),
             [&](std::string_view chunk, std::size_t k) {
               const auto room = Room(decoder.MaxOutput(chunk.size()));
               if ((passing >> (k % 8) & 1) != 0) {
                 outcome.output.append(decoder.DecodeOrPass(chunk, room.get()));
               } else {
                 outcome.output.append(room.get(), decoder.Decode(chunk, room.get()));
               }
             });
    decoder.Finish();
  } catch (const Unconvertible& refusal) {
    outcome.refusal = refusal.what();
  }
  return outcome;
}

// The lenient loops as the page reads: the text's bytes read as the code
// page's, and the text written in it as a field's, each fault named.
Outcome DecodeReplacing(CodePage& page, std::string_view bytes, const Cuts& cuts) {
  Outcome outcome;
  CodePageDecoder decoder(page);
  InChunks(bytes, cuts, [&](std::string_view chunk, std::size_t k) {
    const auto room = Room(decoder.MaxOutput(chunk.size()));
    const std::size_t size = decoder.DecodeReplacing(
        chunk, k == cuts.size(), room.get(), [&](std::string_view bad, std::uint64_t at) {
          outcome.named += std::to_string(at) + " " + std::string(bad) + "\n";
        });
    outcome.output.append(room.get(), size);
  });
  return outcome;
}

Outcome EncodeReplacing(CodePage& page, std::string_view text, const Cuts& cuts) {
  Outcome outcome;
  CodePageEncoder encoder(page,
                          {.skipByteOrderMark = true, .asField = true, .loneSurrogates = true});
  InChunks(text, cuts, [&](std::string_view chunk, std::size_t k) {
    const auto room = Room(encoder.MaxOutput(chunk.size()));
    outcome.output.append(encoder.EncodeReplacing(
        chunk, k == cuts.size(), room.get(), [&](const CodePageEncoder::Fault& fault) {
          outcome.named += std::to_string(fault.number) + " " +
                           std::to_string(static_cast<int>(fault.kind)) + " " +
                           std::to_string(fault.offset) + " " + std::string(fault.bytes) + "\n";
        }));
  });
  return outcome;
}

// Ends the run where the chunks gave another outcome than the whole.
void Same(const char* what, unsigned codePage, const Outcome& whole, const Outcome& chunked) {
  if (chunked.named != whole.named) {
    std::fprintf(stderr, "%s, code page %u: named \"%s\" in chunks, \"%s\" whole\n", what, codePage,
                 chunked.named.c_str(), whole.named.c_str());
    std::abort();
  }
  if (chunked.refusal != whole.refusal) {
    std::fprintf(stderr, "%s, code page %u: refused \"%s\" in chunks, \"%s\" whole\n", what,
                 codePage, chunked.refusal.c_str(), whole.refusal.c_str());
    std::abort();
  }
  // What a refused chain wrote before its refusal depends on where the
  // chunks were cut.
  if (whole.refusal.empty() && chunked.output != whole.output) {
    std::fprintf(stderr, "%s, code page %u: %zu bytes in chunks, %zu whole, not the same\n", what,
                 codePage, chunked.output.size(), whole.output.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const plimsett::encodings::CodePageRow& row : plimsett::encodings::CodePageRows()) {
    try {
      codePages.push_back(std::make_unique<CodePage>(row.number));
    } catch (const plimsett::encodings::CodePageUnavailable& unavailable) {
      std::fprintf(stderr, "streams: %s: not fuzzed\n", unavailable.what());
    }
  }
  std::fprintf(stderr, "streams: %zu code pages\n", codePages.size());
  return 0;
}

namespace {

// The code page the last two control bytes name, and the calls the byte
// before them chooses.
constexpr std::size_t kChoiceBytes = 3;

CodePage& CodePageNamed(unsigned number) {
  for (const auto& page : codePages) {
    if (page->number() == number) return *page;
  }
  return *codePages[number % codePages.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (codePages.empty()) return 0;
  const plimsett::fuzz::FuzzInput input(data, size);
  const std::string_view control = input.control();
  const auto byte = [&](std::size_t fromEnd) {
    return control.size() < fromEnd ? 0u
                                    : static_cast<unsigned char>(control[control.size() - fromEnd]);
  };
  CodePage& page = CodePageNamed(byte(2) | byte(1) << 8);
  const unsigned passing = byte(3);
  const Cuts cuts = input.cuts(0, kChoiceBytes);

  Same("lenient decode", page.number(), DecodeReplacing(page, input.text(), {}),
       DecodeReplacing(page, input.text(), cuts));
  Same("lenient encode", page.number(), EncodeReplacing(page, input.text(), {}),
       EncodeReplacing(page, input.text(), cuts));
  const Outcome encoded = Encode(page, input.text(), {}, 0);
  Same("encode", page.number(), encoded, Encode(page, input.text(), cuts, passing));
  Same("decode", page.number(), Decode(page, input.text(), {}, 0),
       Decode(page, input.text(), cuts, passing));
  if (encoded.refusal.empty()) {
    const Cuts encodedCuts = Scaled(cuts, input.text().size(), encoded.output.size());
    Same("decode of the encoded", page.number(), Decode(page, encoded.output, {}, 0),
         Decode(page, encoded.output, encodedCuts, passing));
  }
  return 0;
}
