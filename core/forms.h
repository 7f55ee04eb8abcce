// The forms a text's bytes are written in: the byte-set text itself
// (decimal) and the forms that other programs print bytes in, each written
// and read here once for bytesettext and the page alike. The window knows
// only the byte-set text.
//
// Decimal is the byte-set text exactly: ByteSetTextEncoder writes it, and
// ByteSetTextDecoder reads it leniently, with PieceFaultFinder naming what
// it does not take as one byte. The other forms are read exactly: each
// piece is one byte of the form, or it is named (a PieceFault) and gives
// nothing; a zero byte (00, 0x00, 0) is named and left out, as 0 is in the
// byte-set text. Everything here runs chunk by chunk in bounded memory, and
// a piece cut by a chunk boundary reads as if whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "core/form.h"
#include "core/piece_faults.h"
#include "core/result_size.h"
#include "core/types.h"

namespace plimsett {

namespace detail {
class FormReader;
}

// What each form is, in the words --help, the manual page and the page
// take from here.
struct FormFacts {
  Form form;
  std::string_view name;     // as `--form` and `#form=` take it
  std::string_view example;  // what it writes for the bytes D6 D0 (中 in code page 936)
  std::string_view writes;   // what encode writes
  std::string_view reads;    // what decode reads besides
};

// Every form, decimal (the default) first.
std::span<const FormFacts> Forms();
const FormFacts& FactsOf(Form form);
// The form of that name, exactly as Forms() spells it.
std::optional<Form> FormNamed(std::string_view name);

// Chunked writing in a form. Feeding the chunks of a text in order writes
// exactly what EncodeInForm writes for the whole text; in decimal, what
// ByteSetTextEncoder writes.
class FormEncoder {
 public:
  explicit FormEncoder(Form form) : form_(form) {}

  Form form() const { return form_; }

  // Most bytes Encode writes for a chunk of `n` bytes in this form, or in
  // any form; ResultTooLarge when size_t cannot represent it.
  std::size_t MaxOutput(std::size_t n) const;
  static constexpr std::size_t MaxOutputOfAnyForm(std::size_t n) {
    return detail::ResultSize(n, 6, 0);
  }

  // Writes `chunk` in the form to `out` (room for MaxOutput bytes) and
  // returns the number of bytes written. Nothing is stored past those
  // bytes, so room for exactly them is enough too.
  std::size_t Encode(std::string_view chunk, char* out);

 private:
  Form form_;
  ByteSetTextEncoder decimal_;
  bool wroteAny_ = false;
};

// Chunked reading of a form, which names the pieces it does not take as
// one byte: in decimal those that PieceFaultFinder names (the lenient
// reading's result is ByteSetTextDecoder's, unchanged), in another form
// those that are not one byte of it.
class FormDecoder {
 public:
  enum class Named : std::uint8_t {
    kSkipped,  // a named piece is left out and the reading goes on (decode)
    kStops,    // nothing from the first named piece on is read (decode --strict)
  };

  // Keeps the first `keep` pieces named, and counts them all; where named
  // pieces stop the reading, keeps and counts the one it stops at.
  FormDecoder(Form form, std::size_t keep, Named named = Named::kSkipped);
  ~FormDecoder();
  FormDecoder(const FormDecoder&) = delete;
  FormDecoder& operator=(const FormDecoder&) = delete;

  Form form() const { return form_; }

  // Positions in characters as well, as PieceFaultFinder::CountCharacters.
  void CountCharacters(const CharacterLengths& lengths, bool fourByteCodes = false);

  // Most bytes Decode writes for a chunk of `n` bytes, and Finish at the
  // end, in every form; ResultTooLarge when size_t cannot represent it.
  static constexpr std::size_t MaxOutput(std::size_t n) { return ByteSetTextDecoder::MaxOutput(n); }
  static constexpr std::size_t kMaxFinishOutput = ByteSetTextDecoder::kMaxFinishOutput;

  // Reads `chunk` into `out` (room for MaxOutput bytes) and returns the
  // number of bytes written. A piece still open at the end of the chunk is
  // written by a later Decode or by Finish. Once a piece is named where
  // named pieces stop the reading, only what came before it is written.
  std::size_t Decode(std::string_view chunk, char* out);

  // Ends the input: writes the last open piece, or names it, and returns
  // the bytes written. The input may end early too, at a fault of another
  // kind (a zero byte).
  std::size_t Finish(char* out);

  // The pieces named so far: how many, and the first `keep` of them.
  std::uint64_t count() const;
  const std::vector<PieceFault>& kept() const;
  // Named pieces stop the reading, and one was named.
  bool stopped() const { return named_ == Named::kStops && count() > 0; }

  // Decimal: the other form that the pieces named so far look like
  // (FormHint), or decimal where they look like none. Other forms:
  // the form itself.
  Form LooksLike() const;

 private:
  Form form_;
  Named named_;
  // Decimal.
  ByteSetTextDecoder decimal_;
  PieceFaultFinder finder_;
  std::uint64_t fed_ = 0;  // bytes checked, where named pieces stop the reading
  bool over_ = false;      // stopped at a named piece
  // The other forms.
  std::unique_ptr<detail::FormReader> reader_;
};

// The whole text at once, as the chunked coders write it; a result longer
// than a Text can hold throws ResultTooLarge before anything is written.
// DecodeInForm leaves out every piece it names.
std::size_t EncodedLength(Form form, std::string_view text);
void EncodeInFormInto(Form form, std::string_view text, Text& out);
Text EncodeInForm(Form form, std::string_view text);
void DecodeInFormInto(Form form, std::string_view formText, Text& out);
Text DecodeInForm(Form form, std::string_view formText);

}  // namespace plimsett
