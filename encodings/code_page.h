// --code-page: the text outside is UTF-8, the bytes of the byte-set text
// are those of a code page (code_pages.h). A CodePage is one opened for
// converting: its kind chosen once, as the one way it converts a stretch
// of bytes or of text (CodePageForm). Chunks of a stream go through
// CodePageDecoder (code_page_decoder.h) and CodePageEncoder
// (code_page_encoder.h), which carry a character cut by a chunk boundary
// over to the next chunk and say what has no conversion, and where.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "encodings/code_pages.h"
#include "encodings/flat_code_page.h"  // Converted

namespace plimsett::encodings {

// What stopped a conversion, and where.
struct Refusal {
  enum class Kind {
    kNotUtf8,      // bytes that are no UTF-8 (the input of encode)
    kNotUtf16,     // bytes that are no UTF-16 (the input of encode, after its mark)
    kNoForm,       // a character the code page has no bytes for
    kNoCharacter,  // bytes that are no character of the code page
  };
  Kind kind = Kind::kNoCharacter;
  unsigned codePage = 0;
  std::uint64_t offset = 0;  // of its first byte, counted from the first byte fed
  std::string bytes;         // kNotUtf8 and kNoCharacter
  char32_t character = 0;    // kNoForm

  // One phrase such as "U+20AC at offset 5 has no form in code page 1251"
  // or "byte D6 at offset 2 is no character of code page 936".
  std::string Describe() const;
};

// A code page that cannot be opened: one --code-page does not take
// (kNotSupported), or one this system cannot convert (kNotOnThisSystem).
class CodePageUnavailable : public std::runtime_error {
 public:
  enum class Reason { kNotSupported, kNotOnThisSystem };
  CodePageUnavailable(Reason reason, const std::string& message)
      : std::runtime_error(message), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

class Unconvertible : public std::exception {
 public:
  explicit Unconvertible(Refusal refusal);
  const Refusal& refusal() const { return refusal_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  Refusal refusal_;
  std::string description_;
};

// What a call of the step of a CodePageDecoder or CodePageEncoder gave:
// the bytes it wrote and, where it stopped at one, the fault. The step
// starts on a chunk (Read), which the caller keeps as it is until a call
// gives a result without a fault, and converts to `out` (room for the
// converter's MaxOutput of the chunk in all) up to the first fault or the
// chunk's end; after a fault it goes on with the rest of the chunk
// (Continue), writing to `out` past what the calls before wrote.
template <typename Fault>
struct ConversionStep {
  std::size_t written = 0;
  bool faulted = false;
  Fault fault;
};

// What a strict call returned, as bytes at `out`: where it handed the chunk
// back as it stands, that is copied there. Returns how many bytes.
inline std::size_t CopiedTo(std::string_view converted, char* out) {
  if (converted.data() != out && !converted.empty()) {
    std::memcpy(out, converted.data(), converted.size());
  }
  return converted.size();
}

// What one step of decoding made of the bytes at the start of a stretch.
struct DecodeStep {
  std::size_t read = 0;     // bytes of whole characters converted
  std::size_t written = 0;  // the UTF-8 written for them
  // Where it stopped, at `read`: 0 at the end of the stretch or at a
  // character the end cuts off; else the length of the bytes there that
  // are no character, of which the last `reread` may begin what comes after
  // and are to be read again (a lead byte followed by ASCII is bad alone,
  // and the ASCII is kept, as browsers and Windows' fields do).
  std::size_t bad = 0;
  std::size_t reread = 0;
};

// How one kind of code page converts a stretch, each direction from the
// start up to the first thing it cannot convert.
class CodePageForm {
 public:
  virtual ~CodePageForm() = default;

  // Whether 00-7F are ASCII both ways, so that ASCII converts to itself.
  virtual bool AsciiAsItIs() const = 0;
  // The bytes of a character that begins with `lead` (a byte that begins
  // none: 1). In GB18030 a lead byte begins two, or four where the byte
  // after it is a digit 30-39.
  virtual unsigned CharacterLength(unsigned char lead) const = 0;
  // How many bytes at the end of `bytes` (which begins with a character)
  // begin a character that the end cuts off and that ToUtf8 must not be
  // given: a lone lead byte of a double-byte code page. 0 where ToUtf8
  // finds a character cut off by the end itself.
  virtual std::size_t CutOff(std::string_view bytes) const = 0;
  // Writes the UTF-8 of the characters at the start of `bytes` (less their
  // CutOff) to `out`, which has room for three bytes for each byte.
  virtual DecodeStep ToUtf8(std::string_view bytes, char* out) = 0;
  // `text` is well-formed UTF-8 of whole characters. Writes their bytes in
  // the code page to `out`, which has room for CodePage::MaxEncoded, up to
  // the first character that has no form there.
  virtual Converted FromUtf8(std::string_view text, char* out) = 0;
};

// A code page opened for converting; decoders and encoders share it.
class CodePage {
 public:
  // Throws CodePageUnavailable, naming `number`, when it is not supported
  // or this system cannot convert it.
  explicit CodePage(unsigned number);
  // The same for a row of the table; it throws only where the system cannot
  // convert it.
  explicit CodePage(const CodePageRow& row);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  const CodePageRow& row() const { return row_; }
  unsigned number() const { return row_.number; }
  CodePageForm& form() { return *form_; }
  bool AsciiAsItIs() const { return asciiAsItIs_; }

  // The bytes of a character that begins with each byte value (see
  // CodePageForm::CharacterLength), for counting characters.
  using CharacterLengths = std::array<std::uint8_t, 256>;
  const CharacterLengths& characterLengths() const { return lengths_; }
  // Whether a lead byte and a digit begin a character of four (GB18030).
  bool FourByteCodes() const { return row_.kind == CodePageKind::kGb18030; }

  // The room a conversion of `n` bytes takes, however the chunks before
  // them ended. Encoding: a character past ASCII is two bytes of UTF-8 or
  // more and takes at most maxBytes of the code page (UTF-8 passes as it
  // is), ASCII one byte; and a character carried over from the chunk
  // before, which the chunk completes, at most 4 more. Decoding: three
  // bytes of UTF-8 for each byte, also for the bytes a character cut by the
  // chunk before left and those read again (fewer than maxBytes).
  std::size_t MaxEncoded(std::size_t n) const {
    const bool asItIs = row_.kind == CodePageKind::kUtf8 || row_.maxBytes <= 2;
    return n * (asItIs ? 1 : row_.maxBytes / 2) + 4;
  }
  std::size_t MaxDecoded(std::size_t n) const { return 3 * (n + row_.maxBytes - 1); }

 private:
  const CodePageRow& row_;
  std::unique_ptr<CodePageForm> form_;
  bool asciiAsItIs_ = false;
  CharacterLengths lengths_{};
};

}  // namespace plimsett::encodings
