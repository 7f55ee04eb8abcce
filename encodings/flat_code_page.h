// A code page as two flat tables, filled once and then only read: the
// character of every code (a single byte, or a lead byte and the byte
// after it) as UTF-8 bytes, and the code of every UTF-16 unit. Converting
// is then a copy of each run of ASCII, a vector at a time, and one table
// load for each other character.
//
// Portable: no system call and no C library converter. The native build
// fills it through iconv (system_code_page_iconv.cpp); a build without
// iconv can fill the very same tables from data made at build time, for
// instance from the native build's CharacterOf and FormOf.
//
// Every code page that a system converts maps characters of the Basic
// Multilingual Plane only, so a UTF-16 unit stands for a character, and a
// character past U+FFFF has no form. (GB18030 takes its codes of one and
// two bytes from one, and does the rest itself: gb18030.h.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plimsett::encodings {

inline constexpr std::size_t kNothingRefused = static_cast<std::size_t>(-1);

struct Converted {
  std::size_t written = 0;
  // Where the first character that cannot be converted begins, or
  // kNothingRefused. When it is set, `written` is what the characters
  // before that one took.
  std::size_t refusedAt = kNothingRefused;
};

namespace detail {

// A vector path of FromUtf8: converts the UTF-8 at `p` (well formed, `n`
// bytes, beginning with a character) by blocks of 64 bytes, from the start
// until the first block it does not take or the last block that leaves it
// the bytes it reads past the block, with the table of forms `forms`.
// Writes to `out` and moves it on, writing at most `n` bytes; returns the
// bytes read, a whole number of characters.
using FromUtf8Blocks = std::size_t (*)(const unsigned char* p, std::size_t n,
                                       const std::uint32_t* forms, char*& out);

// The same for ToUtf8: the code page's bytes at `p` (beginning with a
// character) with the table of characters `utf8` and the lead bytes
// `leads`; writes at most 3 * n bytes.
struct ByteRanges;
using ToUtf8Blocks = std::size_t (*)(const unsigned char* p, std::size_t n,
                                     const std::uint32_t* utf8, const ByteRanges& leads,
                                     char*& out);

// Each path, or nullptr where the build or the processor has none.
FromUtf8Blocks Avx512FromUtf8Blocks();
ToUtf8Blocks Avx512ToUtf8Blocks();

}  // namespace detail

class FlatCodePage {
 public:
  // No character for a code (U+FFFF is a noncharacter, which no code page
  // maps), and no code for a character (FF is no lead byte anywhere).
  static constexpr char16_t kNoCharacter = 0xFFFF;
  static constexpr std::uint16_t kNoForm = 0xFFFF;

  // Empty: no lead bytes, no characters, no forms.
  FlatCodePage();

  // ---- Filling, before the first conversion.
  // `byte` and the byte after it form one character. Lead bytes are 0x80
  // or more.
  void SetLeadByte(std::uint8_t byte);
  // A code is a single byte (below 0x100) or lead byte * 256 + second byte.
  // Decoding `code` gives `character`.
  void SetCharacter(std::uint16_t code, char16_t character);
  // Encoding `character` gives `code`.
  void SetForm(char16_t character, std::uint16_t code);

  // ---- Reading.
  bool IsLeadByte(std::uint8_t byte) const { return leads_[byte]; }
  bool AsciiAsItIs() const { return asciiAsItIs_; }
  char16_t CharacterOf(std::uint16_t code) const;  // or kNoCharacter
  std::uint16_t FormOf(char16_t character) const;  // or kNoForm
  // By code: the character's UTF-8 in the low three bytes in memory order,
  // their count in the top byte (0: no character), for a walk of its own
  // (GB18030's, between its four-byte codes).
  const std::uint32_t* Utf8Entries() const { return utf8_.data(); }

  // `bytes` ends on a whole character. Writes its UTF-8 to `out`, which has
  // room for three bytes for each byte of `bytes`.
  Converted ToUtf8(std::string_view bytes, char* out) const;
  // The same with the vector path `blocks` (nullptr: none) in place of the
  // fastest this processor has: the same result whichever it is.
  Converted ToUtf8With(detail::ToUtf8Blocks blocks, std::string_view bytes, char* out) const;
  // `text` is well-formed UTF-8 of whole characters. Writes its bytes in
  // the code page to `out`, which has room for text.size() bytes.
  Converted FromUtf8(std::string_view text, char* out) const;
  // The same with the vector path `blocks` (nullptr: none) in place of the
  // fastest this processor has: the same result whichever it is.
  Converted FromUtf8With(detail::FromUtf8Blocks blocks, std::string_view text, char* out) const;

 private:
  void CheckAscii();

  std::array<bool, 256> leads_{};
  // By code: the UTF-8 bytes in memory order in the low three bytes, their
  // count in the top byte (0: no character).
  std::vector<std::uint32_t> utf8_;
  // By UTF-16 unit: the code's bytes in the order they are written in the
  // low two bytes, their count in the top byte (0: no form).
  std::vector<std::uint32_t> forms_;
  // 00-7F are ASCII both ways, so a run of them is copied as it is.
  bool asciiAsItIs_ = false;
  detail::FromUtf8Blocks fromUtf8Blocks_;
  detail::ToUtf8Blocks toUtf8Blocks_;
};

}  // namespace plimsett::encodings
