// The forms beside the byte-set text, on any text: read whole, read cut
// anywhere, read by the state machine alone and read by the plain model of
// each piece (tests/core/form_model.h) must give the same bytes and name
// the same pieces; a strict reading stops at the first; and the text's own
// bytes, written in the form whole and cut anywhere, read back to them.
// The first control byte chooses the form, the rest where the cuts fall.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/form_reader.h"
#include "core/forms.h"
#include "fuzz/fuzz_input.h"
#include "tests/core/form_model.h"

namespace {

using plimsett::Form;
using plimsett::FormDecoder;
using plimsett::FormEncoder;
using plimsett::PieceFault;
using plimsett::properties::Cuts;
using plimsett::properties::ForEachChunk;

struct Reading {
  std::string bytes;
  std::vector<PieceFault> named;
};

bool SameNamed(const std::vector<PieceFault>& a, const std::vector<PieceFault>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const PieceFault& x, const PieceFault& y) {
           return x.kind == y.kind && x.offset == y.offset && x.character == y.character &&
                  x.length == y.length && x.value == y.value && x.start == y.start;
         });
}

// Each call writes into a heap block of exactly the room it is promised, so
// that AddressSanitizer stops a write past it.
template <typename Call>
void Append(std::string& to, std::size_t room, Call call) {
  const auto block = std::make_unique<char[]>(room);
  const std::size_t written = call(block.get());
  if (written > room) plimsett::fuzz::Require("a call says it wrote more than its room");
  to.append(block.get(), written);
}

Reading ReadByDecoder(Form form, std::string_view text, const Cuts& cuts,
                      FormDecoder::Named named = FormDecoder::Named::kSkipped) {
  FormDecoder decoder(form, 1000, named);
  Reading reading;
  ForEachChunk(text, cuts, [&](std::string_view chunk) {
    Append(reading.bytes, FormDecoder::MaxOutput(chunk.size()),
           [&](char* out) { return decoder.Decode(chunk, out); });
  });
  Append(reading.bytes, FormDecoder::kMaxFinishOutput,
         [&](char* out) { return decoder.Finish(out); });
  reading.named = decoder.kept();
  if (decoder.count() != reading.named.size()) plimsett::fuzz::Require("count differs from kept");
  return reading;
}

std::size_t NoQuickWay(const std::uint8_t*, const std::uint8_t*, char*&) { return 0; }

// The reader with the state machine alone, in a room of half each chunk
// and a byte.
Reading ReadByStateMachine(Form form, std::string_view text, const Cuts& cuts) {
  plimsett::detail::FormReader reader(form, 1000, false);
  reader.UseQuickWay(NoQuickWay);
  Reading reading;
  ForEachChunk(text, cuts, [&](std::string_view chunk) {
    Append(reading.bytes, chunk.size() / 2 + 1, [&](char* out) { return reader.Read(chunk, out); });
  });
  Append(reading.bytes, 1, [&](char* out) { return reader.Finish(out); });
  reading.named = reader.kept();
  return reading;
}

std::string CheckForm(Form form, std::string_view text, const Cuts& cuts) {
  const Reading whole = ReadByDecoder(form, text, {});
  if (form != Form::kDecimal) {
    const plimsett::test_support::ModelReading model =
        plimsett::test_support::ReadByModel(form, text);
    if (whole.bytes != model.bytes) return "reads other bytes than the model";
    if (whole.named.size() != model.named.size()) return "names other pieces than the model";
    for (std::size_t i = 0; i < model.named.size(); ++i) {
      const PieceFault& a = whole.named[i];
      const plimsett::test_support::ModelPiece& b = model.named[i];
      if (a.kind != b.kind || a.offset != b.offset || a.length != b.length || a.value != b.value) {
        return "names piece " + std::to_string(i) + " otherwise than the model";
      }
    }
    const Reading alone = ReadByStateMachine(form, text, cuts);
    if (alone.bytes != whole.bytes || !SameNamed(alone.named, whole.named)) {
      return "the state machine alone reads otherwise";
    }
  }
  const Reading chunked = ReadByDecoder(form, text, cuts);
  if (chunked.bytes != whole.bytes || !SameNamed(chunked.named, whole.named)) {
    return "reads otherwise in chunks";
  }
  // Strictly: what comes before the first named piece, and only it.
  const Reading strict = ReadByDecoder(form, text, cuts, FormDecoder::Named::kStops);
  if (whole.named.empty()) {
    if (strict.bytes != whole.bytes || !strict.named.empty()) return "a strict reading differs";
  } else {
    if (strict.named.size() != 1 || !SameNamed({whole.named[0]}, strict.named)) {
      return "a strict reading stops at another piece";
    }
    if (strict.bytes != plimsett::DecodeInForm(form, text.substr(0, whole.named[0].offset))) {
      return "a strict reading reads other than what comes before its piece";
    }
  }
  // The text's bytes written in the form, whole and in chunks, read back.
  const std::string written = plimsett::EncodeInForm(form, text);
  if (written != plimsett::test_support::WrittenByModel(form, text)) {
    return "writes otherwise than the C library formats";
  }
  FormEncoder encoder(form);
  std::string chunkedWritten;
  ForEachChunk(text, cuts, [&](std::string_view chunk) {
    Append(chunkedWritten, encoder.MaxOutput(chunk.size()),
           [&](char* out) { return encoder.Encode(chunk, out); });
  });
  if (chunkedWritten != written) return "writes otherwise in chunks";
  const Reading back = ReadByDecoder(form, written, cuts);
  if (back.bytes != text || !back.named.empty()) return "does not read back what it wrote";
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const plimsett::fuzz::FuzzInput input(data, size);
  const std::string_view control = input.control();
  const auto form = static_cast<Form>(
      control.empty() ? 1 : static_cast<unsigned char>(control[0]) % plimsett::kFormCount);
  const std::string failure = CheckForm(form, input.text(), input.cuts(1));
  if (!failure.empty()) {
    plimsett::fuzz::Require(std::string(plimsett::FactsOf(form).name) + ": " + failure);
  }
  return 0;
}
