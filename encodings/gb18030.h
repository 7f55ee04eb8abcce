// Code page 54936: GB18030-2022 as the standard defines it, computed from
// its tables (gb18030_tables.h) on every build, Windows' own converter
// unused. One byte 00-7F; two bytes, lead 81-FE and second byte 40-7E or
// 80-FE; four bytes b1 81-FE, b2 30-39, b3 81-FE, b4 30-39, for the rest of
// the Basic Multilingual Plane and, from 90 30 81 30 on, for U+10000 to
// U+10FFFF. Every Unicode scalar value has exactly one form, and encoding
// is the exact inverse of decoding.
//
// Unlike the other code pages, a character takes up to four bytes and may
// lie past U+FFFF, and a form may be longer than the UTF-8 it stands for
// (U+0080 is two bytes of UTF-8, four here): the bounds below say how much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plimsett::encodings {

inline constexpr unsigned kGb18030CodePage = 54936;

class Gb18030 {
 public:
  // The tables, made on first use and shared (read only) from then on.
  static const Gb18030& Get();

  // Most bytes FromUtf8 writes for `n` bytes of UTF-8.
  static constexpr std::size_t MaxFromUtf8(std::size_t n) { return 2 * n; }
  // Most bytes ToUtf8 writes for `n` bytes: two give at most three bytes of
  // UTF-8, four at most four.
  static constexpr std::size_t MaxToUtf8(std::size_t n) { return n + (n + 1) / 2; }

  // `text` is well-formed UTF-8 of whole characters, each of which has a
  // form. Writes the forms to `out` (room for MaxFromUtf8(text.size())) and
  // returns how many bytes that is.
  std::size_t FromUtf8(std::string_view text, char* out) const;

  struct Decoded {
    std::size_t read = 0;     // whole characters converted, in bytes
    std::size_t written = 0;  // UTF-8 written for them
    // The length of the sequence at `read` that is no character: a lead
    // byte and what follows it up to the first byte that cannot, or a whole
    // four-byte code without a character. 0 where the conversion stopped
    // at the end, or at a character the end cuts off (read < size).
    std::size_t refused = 0;
  };
  // Writes the UTF-8 of the characters at the start of `bytes` to `out`
  // (room for MaxToUtf8(bytes.size())), up to the first sequence that is
  // no character or is cut off by the end.
  Decoded ToUtf8(std::string_view bytes, char* out) const;

  Gb18030(const Gb18030&) = delete;
  Gb18030& operator=(const Gb18030&) = delete;

 private:
  Gb18030();

  // By lead byte * 256 + second byte: the character's UTF-8 in the low
  // three bytes in memory order, their count in the top byte (0: none).
  std::vector<std::uint32_t> pairs_;
  // The same by number of a four-byte code of the Basic Multilingual Plane.
  std::vector<std::uint32_t> bmpFours_;
  // By character of the Basic Multilingual Plane: its form's bytes in
  // memory order (two or four; a surrogate has none). ASCII is itself.
  std::vector<std::uint32_t> forms_;
};

}  // namespace plimsett::encodings
