#include "cli/convert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/failure.h"
#include "cli/handoff.h"
#include "cli/input.h"
#include "cli/named_piece.h"
#include "cli/output.h"
#include "core/forms.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"

namespace plimsett::cli {

using encodings::CodePageDecoder;
using encodings::CodePageEncoder;
using encodings::Unconvertible;

namespace {

// Hands each chunk of the input to `step`, with the offset of its first
// byte, until the input ends. Each chunk is read to where `place` says,
// room for `chunkSize` bytes.
template <typename Place, typename Step>
void ForEachChunk(Input& input, std::size_t chunkSize, Place place, Step step) {
  std::uint64_t offset = 0;
  for (;;) {
    char* const chunk = place();
    const std::size_t size = input.Fill(chunk, chunkSize);
    if (size > 0) step(std::string_view(chunk, size), offset);
    if (input.ended()) return;
    offset += size;
  }
}

// How much a buffer for the second thread holds: the first steps' results
// of a few chunks of `chunkResult` bytes at most, since each hand-over
// wakes the other thread, which costs as much as converting some KiB; but
// no more than 256 KiB, or one chunk's where that is more, so that memory
// stays small.
std::size_t HandoffCapacity(std::size_t chunkResult) {
  constexpr std::size_t kMostBytes = 256 * 1024;
  return std::max(chunkResult, std::min(4 * chunkResult, kMostBytes));
}

// Runs the first steps of a stream on this thread, and the hand-overs to
// the second: whenever reading the input may wait for more to come, so
// that the result of what has come is written first.
// Whatever stops the stream, the second thread first takes what it was
// handed, so that a failure there, which comes earlier in the input, is
// the one reported, and a message sees the output as it is left. (A
// failure there also cuts the reading short, and the ReadingCut it throws
// gives way to the failure itself here.)
template <typename Place, typename Steps>
void RunStream(Input& input, Handoff& handoff, std::size_t chunkSize, Place place, Steps steps) {
  try {
    ForEachChunk(input, chunkSize, place, [&](std::string_view chunk, std::uint64_t offset) {
      steps(chunk, offset);
      if (input.MayWait()) handoff.Pass();
    });
  } catch (...) {
    handoff.Finish();
    throw;
  }
}

// How a message about a conversion that stopped ends: what became of the
// output, `what` being the kind of result.
std::string WhatWasWritten(const Output& output, const char* what) {
  return output.writesThrough() && output.wroteAny()
             ? std::string(what) + " written to " + output.name() + " is incomplete"
             : "nothing was written to " + output.name();
}

// Once the second thread has taken what it was handed: a failure there
// comes earlier in the input, and the message sees the output as it is
// left.
[[noreturn]] void FailZeroByte(const Input& input, const Output& output, Handoff& handoff,
                               std::uint64_t offset, const char* what) {
  handoff.Finish();
  // A file saved as UTF-16 (Notepad's "Unicode") has a zero byte in
  // nearly every character of Latin script.
  const std::string hint = input.startsLikeUtf16() && !input.readsUtf16()
                               ? " (it starts with a UTF-16 byte-order mark: --code-page N "
                                 "reads it as UTF-16 text)"
                               : "";
  throw Failure(kExitZeroByte, input.name() + " holds a zero byte at offset " +
                                   std::to_string(offset) + ", and a text cannot hold one" + hint +
                                   "; " + WhatWasWritten(output, what));
}

// `decoded`: the offset counts the bytes the input was decoded to.
[[noreturn]] void FailUnconvertible(const Input& input, const Output& output,
                                    const Unconvertible& refusal, bool decoded) {
  throw Failure(kExitRefused,
                input.name() + (decoded ? ", decoded: " : ": ") + refusal.what() + "; " +
                    WhatWasWritten(output, decoded ? "the text" : "the byte-set text"));
}

// What decode names of a piece: the first one, and where decimal's pieces
// look like another form, the --form that reads them.
std::string Described(const FormDecoder& decoder, CodePage* codePage) {
  const bool decimal = decoder.form() == Form::kDecimal;
  return DescribePiece(decoder.kept().front(), decoder.form(), codePage) +
         (decimal ? FormHintText(decoder.LooksLike()) : "");
}

// A piece that decode --strict refuses, once the second thread has taken
// what comes before it.
[[noreturn]] void FailStrict(const Input& input, const Output& output, Handoff& handoff,
                             const FormDecoder& decoder, CodePage* codePage, const char* what) {
  handoff.Finish();
  throw Failure(kExitRefused, input.name() + ": " + Described(decoder, codePage) + "; " +
                                  WhatWasWritten(output, what));
}

}  // namespace

void EncodeStream(Input& input, Output& output, std::size_t chunkSize, CodePage* codePage,
                  Form form) {
  std::optional<CodePageEncoder> toCodePage;
  if (codePage != nullptr) toCodePage.emplace(*codePage);
  // This thread turns the text into the code page's bytes; the second one
  // writes their numbers. The input is read straight into the buffer that
  // is handed over, where it stays as it is without a code page, and where
  // a chunk of ASCII, a code page's own bytes, stays too; other text is
  // converted out of the way and then put in its place.
  const std::size_t room = toCodePage ? toCodePage->MaxOutput(chunkSize) : chunkSize;
  const std::size_t capacity = HandoffCapacity(room);
  FormEncoder encoder(form);
  std::vector<char> encoded(encoder.MaxOutput(capacity));
  Handoff handoff(
      capacity,
      [&](std::string_view bytes) {
        output.Write(encoded.data(), encoder.Encode(bytes, encoded.data()));
      },
      [&] { input.CutShort(); });
  std::vector<char> converted(toCodePage ? room : 0);
  char* read = nullptr;  // where the chunk at hand was read to
  const auto place = [&] { return read = handoff.Room(room); };
  try {
    RunStream(input, handoff, chunkSize, place, [&](std::string_view chunk, std::uint64_t offset) {
      // Nothing of a chunk with a zero byte is written, so that the output
      // ends at a chunk boundary before it.
      const auto* zero = static_cast<const char*>(std::memchr(chunk.data(), 0, chunk.size()));
      const std::size_t beforeZero =
          zero != nullptr ? static_cast<std::size_t>(zero - chunk.data()) : chunk.size();
      std::size_t size = beforeZero;
      if (toCodePage) {
        // What comes before the zero byte may be refused first, and so
        // may a UTF-8 sequence that the zero byte cuts.
        const std::string_view bytes =
            toCodePage->EncodeOrPass(chunk.substr(0, beforeZero), converted.data());
        if (zero != nullptr) toCodePage->Finish();
        if (bytes.data() != read && !bytes.empty()) std::memcpy(read, bytes.data(), bytes.size());
        size = bytes.size();
      }
      if (zero != nullptr) {
        FailZeroByte(input, output, handoff, offset + beforeZero, "the byte-set text");
      }
      handoff.Added(size);
    });
    handoff.Finish();
    if (toCodePage) toCodePage->Finish();
  } catch (const Unconvertible& refusal) {
    FailUnconvertible(input, output, refusal, false);
  }
}

std::optional<std::string> DecodeStream(Input& input, Output& output, std::size_t chunkSize,
                                        CodePage* codePage, bool strict, Form form) {
  // With a code page the text of the form is UTF-8 and is first turned
  // into the code page's bytes, as a field of the window gives its text to
  // a program of that code page: the window's rule reads the numbers there
  // (full-width digits as the code page writes them), and what the code
  // page has no form for becomes `?`, a piece that is named.
  std::optional<CodePageEncoder> toCodePage;
  std::optional<CodePageDecoder> fromCodePage;
  if (codePage != nullptr) {
    toCodePage.emplace(*codePage);
    fromCodePage.emplace(*codePage);
  }
  // Each `?` stands for what is no UTF-8 or has no form, and the rest
  // is named in the pieces.
  const auto replaced = [](const CodePageEncoder::Fault&) {};
  // The most bytes of the form's text a chunk gives (in the code page, the
  // end of the input may add a `?` for a sequence it cuts off).
  const std::size_t most = toCodePage ? toCodePage->MaxOutput(chunkSize) : chunkSize;
  const std::size_t mostRoom = FormDecoder::MaxOutput(most) + FormDecoder::kMaxFinishOutput;
  // This thread reads the form; the second one turns the bytes into UTF-8
  // and writes it.
  const std::size_t capacity = HandoffCapacity(mostRoom);
  std::vector<char> text(fromCodePage ? fromCodePage->MaxOutput(capacity) : 0);
  Handoff handoff(
      capacity,
      [&](std::string_view bytes) {
        const std::string_view written =
            fromCodePage ? fromCodePage->DecodeOrPass(bytes, text.data()) : bytes;
        output.Write(written.data(), written.size());
      },
      [&] { input.CutShort(); });
  // With --strict the reading stops at the first piece named, which is
  // kept to be named; without, the first is kept for the warning.
  FormDecoder decoder(form, 1, strict ? FormDecoder::Named::kStops : FormDecoder::Named::kSkipped);
  if (codePage != nullptr) {
    decoder.CountCharacters(codePage->characterLengths(), codePage->FourByteCodes());
  }
  // Without a code page too the bytes written are a text, of the ANSI code
  // page ("the bytes ... is incomplete" would not read).
  const char* const what = "the text";
  std::vector<char> numbers(chunkSize);
  std::vector<char> converted(toCodePage ? most : 0);
  const auto place = [&] { return numbers.data(); };
  // Reads `bytes` of the form's text, and then ends the input where
  // `ends`; hands over what they give, unless `handOver` is false. With
  // --strict, the reading stops at the first piece refused, and what
  // comes before it is handed over only with a code page: so that a byte
  // there that is no character is named first; without one, nothing of
  // the chunk is written, and the output ends at a chunk boundary before
  // the refused piece.
  const auto read = [&](std::string_view bytes, bool ends, bool handOver) {
    char* const room = handoff.Room(FormDecoder::MaxOutput(bytes.size()) +
                                    (ends ? FormDecoder::kMaxFinishOutput : 0));
    std::size_t size = decoder.Decode(bytes, room);
    if (ends) size += decoder.Finish(room + size);
    if (handOver && !(decoder.stopped() && !fromCodePage)) handoff.Added(size);
    if (decoder.stopped()) FailStrict(input, output, handoff, decoder, codePage, what);
  };
  try {
    RunStream(input, handoff, chunkSize, place, [&](std::string_view chunk, std::uint64_t offset) {
      // A text of the form is a text, and holds no zero byte: the input
      // ends at one. With a code page, what comes before the first fault
      // is decoded and handed over, so that a byte there that is no
      // character is named first; without one nothing of the chunk is
      // written, and the output ends at a chunk boundary before the fault.
      // A piece that the zero byte cuts is judged as it stands, but not
      // written.
      const auto* zero = static_cast<const char*>(std::memchr(chunk.data(), 0, chunk.size()));
      const std::size_t clean =
          zero != nullptr ? static_cast<std::size_t>(zero - chunk.data()) : chunk.size();
      std::string_view bytes = chunk.substr(0, clean);
      if (toCodePage) {
        // A zero byte ends the input, and may cut a sequence.
        bytes = toCodePage->EncodeReplacing(bytes, zero != nullptr, converted.data(), replaced);
      }
      if (zero == nullptr) {
        read(bytes, false, true);
        return;
      }
      if (fromCodePage) read(bytes, false, true);
      // The piece the zero byte cuts is judged (by --strict) but not written.
      read(fromCodePage ? std::string_view() : bytes, true, false);
      FailZeroByte(input, output, handoff, offset + clean, what);
    });
    const std::string_view rest =
        toCodePage ? toCodePage->EncodeReplacing({}, true, converted.data(), replaced)
                   : std::string_view();
    read(rest, true, true);
    handoff.Finish();
    if (fromCodePage) fromCodePage->Finish();
  } catch (const Unconvertible& refusal) {
    FailUnconvertible(input, output, refusal, true);
  }
  if (decoder.count() == 0) return std::nullopt;
  return std::to_string(decoder.count()) + (decoder.count() == 1 ? " piece was" : " pieces were") +
         " not read as exactly one byte; the first: " + Described(decoder, codePage);
}

}  // namespace plimsett::cli
