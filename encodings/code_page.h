// --code-page: the text outside is UTF-8, the bytes of the byte-set text
// are those of a Windows code page. CodePageEncoder turns UTF-8 into the
// code page's bytes, CodePageDecoder turns the code page's bytes into
// UTF-8, both chunk by chunk: a character cut by a chunk boundary is
// carried over and converts exactly as if whole. Nothing is guessed: what
// has no conversion stops it with an Unconvertible that says what and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plimsett::encodings {

class Gb18030;
class SystemCodePage;

inline constexpr unsigned kUtf8CodePage = 65001;

// The code pages --code-page takes: the ANSI code pages of Windows, whose
// conversions both builds give alike; 54936 (GB18030-2022), which every
// build computes from its own tables (gb18030.h); and 65001 (UTF-8), which
// needs no system at all.
std::span<const unsigned> SupportedCodePages();
bool IsSupportedCodePage(unsigned number);

// The bytes of a character that begins with `lead`, as a code page counts
// them: 1 or 2 in the code page `system` converts, 2 for a lead byte of
// GB18030 (where `gb18030`; four where its second byte is a digit), and 1
// to 4 in UTF-8 (neither; 1 for a byte that begins none).
unsigned CharacterLength(const SystemCodePage* system, bool gb18030, unsigned char lead);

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

// A code page opened for converting; encoders and decoders share it.
class CodePage {
 public:
  // Throws CodePageUnavailable, naming `number`, when it is not supported
  // or this system cannot convert it.
  explicit CodePage(unsigned number);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  unsigned number() const { return number_; }
  // CharacterLength(lead) of this code page, and whether it has GB18030's
  // four-byte codes.
  unsigned CharacterLength(unsigned char lead) const;
  bool FourByteCodes() const { return gb18030_ != nullptr; }

 private:
  friend class CodePageEncoder;
  friend class CodePageDecoder;

  unsigned number_;
  std::unique_ptr<SystemCodePage> system_;  // none for UTF-8 and GB18030
  const Gb18030* gb18030_ = nullptr;        // for GB18030 only
};

// Carries a UTF-8 sequence cut by a chunk boundary over to the next chunk.
class Utf8Carry {
 public:
  // Hands each stretch of whole, well-formed sequences of `chunk` to
  // `take(stretch, offset)`, and the bytes of each sequence that is not
  // well formed, in order, to `invalid(bytes, offset)`, which throws or
  // returns to go on after them. (Defined in code_page.cpp, the only place
  // that uses it.)
  template <typename Take, typename Invalid>
  void Feed(std::string_view chunk, Take take, Invalid invalid);
  // The input ended: refuses a sequence still carried.
  void Finish(Refusal::Kind kind, unsigned codePage) const;
  // The input ended: whether a sequence was still carried, which is
  // dropped.
  bool FinishCarried() {
    const bool carried = carried_ > 0;
    carried_ = 0;
    return carried;
  }
  // Where no sequence is carried and `chunk` is all ASCII, counts it as fed
  // and answers true; otherwise changes nothing and answers false.
  bool FeedAscii(std::string_view chunk);

 private:
  char carry_[8] = {};
  std::size_t carried_ = 0;
  std::uint64_t fed_ = 0;  // bytes fed so far
};

class CodePageEncoder {
 public:
  // What becomes of a character that has no form in the code page, and of
  // bytes that are no UTF-8: they stop the conversion (Unconvertible), or
  // each becomes one `?` (63), as a field of the window gives a text that
  // it cannot hold to a program of the code page. The page converts a
  // byte-set text that way, and so does bytesettext decode.
  enum class Unmapped { kRefuse, kQuestionMark };

  explicit CodePageEncoder(CodePage& codePage, Unmapped unmapped = Unmapped::kRefuse)
      : codePage_(codePage), unmapped_(unmapped) {}

  // Most bytes Encode writes for a chunk of `n` bytes: no more than the
  // UTF-8 took, but in GB18030 up to twice as much (U+0080 is two bytes of
  // UTF-8 and four of GB18030).
  std::size_t MaxOutput(std::size_t n) const { return (codePage_.gb18030_ ? 2 * n : n) + 4; }

  // Writes the code page's bytes for the UTF-8 of `chunk` to `out` and
  // returns how many. A UTF-8 byte-order mark at the very start is skipped.
  std::size_t Encode(std::string_view chunk, char* out);
  // The same, returning the bytes; but where `chunk` is its own bytes in
  // the code page (all ASCII, in a code page that keeps ASCII as it is,
  // and no sequence waiting for it), nothing is written: `chunk` itself is
  // handed back.
  std::string_view EncodeOrPass(std::string_view chunk, char* out);
  // The input ended: refuses a sequence cut off by its end.
  void Finish() const;
  // The input ended, where nothing is refused: writes `?` for a sequence
  // cut off by its end to `out`, and returns how many bytes (0 or 1).
  std::size_t Finish(char* out);

 private:
  std::size_t Take(std::string_view stretch, std::uint64_t offset, char* out);

  CodePage& codePage_;
  Unmapped unmapped_;
  Utf8Carry carry_;
};

class CodePageDecoder {
 public:
  explicit CodePageDecoder(CodePage& codePage) : codePage_(codePage) {}

  // Most bytes Decode writes for a chunk of `n` bytes, whatever the code
  // page: a byte gives at most three bytes of UTF-8, and the at most three
  // bytes of GB18030 carried over from the chunk before take a byte of the
  // chunk and give at most four.
  static constexpr std::size_t MaxOutput(std::size_t n) { return 3 * n + 4; }

  // Writes the UTF-8 of the code page's bytes in `chunk` to `out` and
  // returns how many bytes that is.
  std::size_t Decode(std::string_view chunk, char* out);
  // The same, returning the UTF-8; but where `chunk` is its own UTF-8 (all
  // ASCII, in a code page that keeps ASCII as it is, and no lead byte or
  // sequence waiting for it), nothing is written: `chunk` itself is handed
  // back.
  std::string_view DecodeOrPass(std::string_view chunk, char* out);
  // The input ended: refuses a lead byte without the byte after it, or the
  // start of a four-byte code of GB18030 without the rest.
  void Finish() const;

 private:
  std::size_t Take(std::string_view whole, std::uint64_t offset, char* out);
  std::string_view DecodeGb18030(std::string_view chunk, char* out);

  CodePage& codePage_;
  Utf8Carry carry_;  // for UTF-8, which is only checked
  bool haveLead_ = false;
  char lead_ = 0;
  char gbCarry_[4] = {};  // GB18030: the start of a character cut off at the chunk's end
  std::size_t gbCarried_ = 0;
  std::uint64_t fed_ = 0;
};

}  // namespace plimsett::encodings
