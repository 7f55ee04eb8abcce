#include "core/forms.h"

#include <algorithm>
#include <array>

#include "core/form_reader.h"
#include "core/form_writers.h"
#include "core/staged_result.h"

namespace plimsett {

namespace {

constexpr std::array<FormFacts, 5> kForms = {{
    {Form::kDecimal, "decimal", "214,208",
     "each byte as an unsigned decimal number, separated by commas: the byte-set text",
     "blanks, signs, full-width digits, and a number for up to four bytes, as the window reads "
     "the byte-set text"},
    {Form::kSigned, "signed", "-42,-48",
     "each byte as a signed decimal number from -128 to 127, as Java holds bytes, separated by "
     "commas",
     "blanks around the numbers and brackets around them all: [-42, -48], as Java's "
     "Arrays.toString prints them"},
    {Form::kHex, "hex", "d6 d0", "each byte as two lower-case hex digits, separated by blanks",
     "upper case, and commas, colons, line breaks or nothing at all between the bytes: d6d0"},
    {Form::k0x, "0x", "0xd6, 0xd0",
     "each byte as 0x and two hex digits, separated by a comma and a blank, as C, C#, Rust and Go "
     "write arrays",
     "upper case, braces or brackets around the list, and a comma after its last byte"},
    {Form::kEscape, "escape", "\\xd6\\xd0",
     "each byte as \\x and two hex digits, as C and Python write it in a string",
     "upper case, blanks between the bytes, and quotes around them: b'\\xd6\\xd0', as Python "
     "prints it"},
}};

// Input slices of the one-shot functions, whose output fits a staging
// buffer that stays in the first-level cache.
constexpr std::size_t kEncodeSlice = 4 * 1024;
constexpr std::size_t kDecodeSlice = 64 * 1024;

const std::uint8_t* BytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

std::span<const FormFacts> Forms() { return kForms; }

const FormFacts& FactsOf(Form form) { return kForms[static_cast<std::size_t>(form)]; }

std::optional<Form> FormNamed(std::string_view name) {
  const auto found = std::find_if(kForms.begin(), kForms.end(),
                                  [name](const FormFacts& facts) { return facts.name == name; });
  if (found == kForms.end()) return std::nullopt;
  return found->form;
}

// ---- Writing ----------------------------------------------------------------

std::size_t FormEncoder::MaxOutput(std::size_t n) const {
  if (form_ == Form::kDecimal) return ByteSetTextEncoder::MaxOutput(n);
  return detail::ResultSize(n, detail::MostPerByte(form_), 0);
}

std::size_t FormEncoder::Encode(std::string_view chunk, char* out) {
  if (form_ == Form::kDecimal) return decimal_.Encode(chunk, out);
  const std::uint8_t* in = BytesOf(chunk);
  const std::uint8_t* const end = in + chunk.size();
  char* o = out;
  if (in != end && !wroteAny_) {
    o = detail::WriteFirstInForm(form_, *in++, o);  // the very first has no separator
    wroteAny_ = true;
  }
  o = detail::FastestFormWriter(form_)(in, end, o);
  return static_cast<std::size_t>(o - out);
}

std::size_t EncodedLength(Form form, std::string_view text) {
  if (form == Form::kDecimal) return EncodedLength(text);
  return detail::LengthInForm(form, BytesOf(text), text.size(), detail::kNoLimit);
}

void EncodeInFormInto(Form form, std::string_view text, Text& out) {
  if (form == Form::kDecimal) {
    EncodeByteSetTextInto(text, out);
    return;
  }
  // Checked, so that a length that wraps around can never pass for room.
  const std::size_t length = detail::LengthInForm(form, BytesOf(text), text.size(), out.max_size());
  FormEncoder encoder(form);
  detail::WriteStaged<kEncodeSlice, FormEncoder::MaxOutputOfAnyForm(kEncodeSlice)>(
      text, length, out,
      [&encoder](std::string_view slice, char* room) { return encoder.Encode(slice, room); });
}

Text EncodeInForm(Form form, std::string_view text) {
  Text out;
  EncodeInFormInto(form, text, out);
  return out;
}

// ---- Reading ----------------------------------------------------------------

FormDecoder::FormDecoder(Form form, std::size_t keep, Named named)
    : form_(form),
      named_(named),
      // A reading that stops at a named piece keeps that one, to say where.
      finder_(named == Named::kStops ? 1 : keep) {
  if (form != Form::kDecimal) {
    reader_ = std::make_unique<detail::FormReader>(form, named == Named::kStops ? 1 : keep,
                                                   named == Named::kStops);
  }
}

FormDecoder::~FormDecoder() = default;

void FormDecoder::CountCharacters(const CharacterLengths& lengths, bool fourByteCodes) {
  if (reader_ != nullptr) {
    reader_->CountCharacters(lengths, fourByteCodes);
  } else {
    finder_.CountCharacters(lengths, fourByteCodes);
  }
}

std::size_t FormDecoder::Decode(std::string_view chunk, char* out) {
  if (reader_ != nullptr) return reader_->Read(chunk, out);
  if (named_ == Named::kSkipped) {
    // The finder counts what the decoder found sound without looking at it.
    ByteSetTextDecoder::Sound sound;
    const std::size_t written = decimal_.Decode(chunk, out, sound);
    finder_.Check(chunk.substr(0, sound.begin));
    finder_.SkipSound(chunk.substr(sound.begin, sound.end - sound.begin));
    finder_.Check(chunk.substr(sound.end));
    return written;
  }
  if (over_) return 0;
  // Checked first, so that only what comes before a named piece is read.
  finder_.Check(chunk);
  const std::uint64_t start = fed_;
  fed_ += chunk.size();
  std::size_t before = chunk.size();
  if (finder_.count() > 0) {
    over_ = true;
    // The piece named may have begun in an earlier chunk.
    const std::uint64_t at = finder_.kept().front().offset;
    before = at > start ? static_cast<std::size_t>(at - start) : 0;
  }
  return decimal_.Decode(chunk.substr(0, before), out);
}

std::size_t FormDecoder::Finish(char* out) {
  if (reader_ != nullptr) return reader_->Finish(out);
  if (over_) return 0;
  finder_.Finish();
  if (named_ == Named::kStops && finder_.count() > 0) {
    over_ = true;  // the last piece is named: it is not written
    return 0;
  }
  return decimal_.Finish(out);
}

std::uint64_t FormDecoder::count() const {
  if (reader_ != nullptr) return reader_->count();
  // The finder checks a whole chunk ahead of where the reading stops.
  return named_ == Named::kStops ? std::min<std::uint64_t>(finder_.count(), 1) : finder_.count();
}

const std::vector<PieceFault>& FormDecoder::kept() const {
  return reader_ != nullptr ? reader_->kept() : finder_.kept();
}

Form FormDecoder::LooksLike() const { return reader_ != nullptr ? form_ : finder_.LooksLike(); }

void DecodeInFormInto(Form form, std::string_view formText, Text& out) {
  if (form == Form::kDecimal) {
    DecodeByteSetTextInto(formText, out);
    return;
  }
  out.clear();
  // Every byte takes two characters at least. A bound past what a Text
  // holds ends in ResultTooLarge before anything is read.
  out.reserve(detail::ResultSize(formText.size() / 2, 1, 1, 0, out.max_size()));
  detail::FormReader reader(form, 0, false);
  char staging[kDecodeSlice / 2 + 1];
  for (std::size_t at = 0; at < formText.size(); at += kDecodeSlice) {
    out.append(staging, reader.Read(formText.substr(at, kDecodeSlice), staging));
  }
  out.append(staging, reader.Finish(staging));
}

Text DecodeInForm(Form form, std::string_view formText) {
  Text out;
  DecodeInFormInto(form, formText, out);
  return out;
}

}  // namespace plimsett
