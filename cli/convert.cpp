#include "cli/convert.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/failure.h"
#include "cli/input.h"
#include "cli/output.h"
#include "core/byte_set_text.h"
#include "encodings/code_page.h"

namespace plimsett::cli {

using encodings::CodePageDecoder;
using encodings::CodePageEncoder;
using encodings::Unconvertible;

namespace {

// Hands each chunk of the input to `step`, with the offset of its first
// byte, until the input ends.
template <typename Step>
void ForEachChunk(Input& input, std::size_t chunkSize, Step step) {
  std::vector<char> chunk(chunkSize);
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t size = input.Fill(chunk.data(), chunk.size());
    if (size > 0) step(std::string_view(chunk.data(), size), offset);
    if (input.ended()) return;
    offset += size;
  }
}

// How a message about a conversion that stopped ends: what became of the
// output, `what` being the kind of result.
std::string WhatWasWritten(const Output& output, const char* what) {
  return output.writesThrough() && output.wroteAny()
             ? std::string(what) + " written to " + output.name() + " is incomplete"
             : "nothing was written to " + output.name();
}

[[noreturn]] void FailZeroByte(const Input& input, const Output& output, std::uint64_t offset,
                               const char* what) {
  throw Failure(kExitZeroByte, input.name() + " holds a zero byte at offset " +
                                   std::to_string(offset) + ", and a text cannot hold one; " +
                                   WhatWasWritten(output, what));
}

// `decoded`: the offset counts the bytes the input was decoded to.
[[noreturn]] void FailUnconvertible(const Input& input, const Output& output,
                                    const Unconvertible& refusal, bool decoded) {
  throw Failure(kExitRefused,
                input.name() + (decoded ? ", decoded: " : ": ") + refusal.what() + "; " +
                    WhatWasWritten(output, decoded ? "the text" : "the byte-set text"));
}

// A byte-set text is a text, and holds no zero byte. Checked before
// anything of the chunk is written, so that the output ends at a chunk
// boundary before the zero byte; `what` names the result.
void RefuseZeroByte(std::string_view chunk, std::uint64_t offset, const Input& input,
                    const Output& output, const char* what) {
  const auto* zero = static_cast<const char*>(std::memchr(chunk.data(), 0, chunk.size()));
  if (zero != nullptr) {
    FailZeroByte(input, output, offset + static_cast<std::uint64_t>(zero - chunk.data()), what);
  }
}

}  // namespace

void EncodeStream(Input& input, Output& output, std::size_t chunkSize, CodePage* codePage) {
  ByteSetTextEncoder encoder;
  std::optional<CodePageEncoder> toCodePage;
  if (codePage != nullptr) toCodePage.emplace(*codePage);
  const std::size_t textSize = toCodePage ? CodePageEncoder::MaxOutput(chunkSize) : 0;
  std::vector<char> text(textSize);
  std::vector<char> encoded(ByteSetTextEncoder::MaxOutput(toCodePage ? textSize : chunkSize));
  try {
    ForEachChunk(input, chunkSize, [&](std::string_view chunk, std::uint64_t offset) {
      // Checked before anything of the chunk is written, so that the
      // output ends at a chunk boundary before the zero byte.
      const auto* zero = static_cast<const char*>(std::memchr(chunk.data(), 0, chunk.size()));
      const std::size_t beforeZero =
          zero != nullptr ? static_cast<std::size_t>(zero - chunk.data()) : chunk.size();
      std::string_view bytes = chunk.substr(0, beforeZero);
      if (toCodePage) {
        // What comes before the zero byte may be refused first, and so
        // may a UTF-8 sequence that the zero byte cuts.
        bytes = toCodePage->EncodeOrPass(bytes, text.data());
        if (zero != nullptr) toCodePage->Finish();
      }
      if (zero != nullptr) FailZeroByte(input, output, offset + beforeZero, "the byte-set text");
      output.Write(encoded.data(), encoder.Encode(bytes, encoded.data()));
    });
    if (toCodePage) toCodePage->Finish();
  } catch (const Unconvertible& refusal) {
    FailUnconvertible(input, output, refusal, false);
  }
}

void DecodeStream(Input& input, Output& output, std::size_t chunkSize, CodePage* codePage) {
  ByteSetTextDecoder decoder;
  std::optional<CodePageDecoder> fromCodePage;
  if (codePage != nullptr) fromCodePage.emplace(*codePage);
  std::vector<char> decoded(ByteSetTextDecoder::MaxOutput(chunkSize));
  std::vector<char> text(fromCodePage ? CodePageDecoder::MaxOutput(decoded.size()) : 0);
  const auto write = [&](std::size_t size) {
    if (!fromCodePage) return output.Write(decoded.data(), size);
    const std::string_view utf8 =
        fromCodePage->DecodeOrPass(std::string_view(decoded.data(), size), text.data());
    output.Write(utf8.data(), utf8.size());
  };
  try {
    ForEachChunk(input, chunkSize, [&](std::string_view chunk, std::uint64_t offset) {
      RefuseZeroByte(chunk, offset, input, output, fromCodePage ? "the text" : "the bytes");
      write(decoder.Decode(chunk, decoded.data()));
    });
    write(decoder.Finish(decoded.data()));
    if (fromCodePage) fromCodePage->Finish();
  } catch (const Unconvertible& refusal) {
    FailUnconvertible(input, output, refusal, true);
  }
}

}  // namespace plimsett::cli
