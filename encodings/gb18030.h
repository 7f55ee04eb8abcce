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

#include "encodings/flat_code_page.h"

namespace plimsett::encodings {

namespace detail {

// A vector path of decoding: converts the four-byte codes past the plane
// at `p` (`n` bytes, beginning with a code), 64 bytes at a time, from the
// start to the first block that is not all such codes; writes their UTF-8
// to `out` and moves it on; returns the bytes read.
using FourByteBlocks = std::size_t (*)(const unsigned char* p, std::size_t n, char*& out);
// Or nullptr where the build or the processor has none.
FourByteBlocks Avx512FourByteBlocks();
// The same for encoding: UTF-8 of characters past the plane, four bytes
// each, to their codes.
FourByteBlocks Avx512SupplementaryForms();

}  // namespace detail

class Gb18030 {
 public:
  // The tables, made on first use and shared (read only) from then on.
  static const Gb18030& Get();

  // `text` is well-formed UTF-8 of whole characters, each of which has a
  // form. Writes the forms to `out`, which has room for two bytes for each
  // byte of `text` (U+0080 is two bytes of UTF-8 and four here), and returns
  // how many bytes that is.
  std::size_t FromUtf8(std::string_view text, char* out) const;
  // The same with the vector path `blocks` (nullptr: none) for characters
  // past the plane: the same result whichever it is.
  std::size_t FromUtf8With(detail::FourByteBlocks blocks, std::string_view text, char* out) const;

  struct Decoded {
    std::size_t read = 0;     // whole characters converted, in bytes
    std::size_t written = 0;  // UTF-8 written for them
    // The length of the sequence at `read` that is no character: a lead
    // byte and what follows it up to the first byte that cannot, or a whole
    // four-byte code without a character. 0 where the conversion stopped
    // at the end, or at a character the end cuts off (read < size).
    std::size_t refused = 0;
  };
  // Writes the UTF-8 of the characters at the start of `bytes` to `out`,
  // up to the first sequence that is no character or is cut off by the end.
  // It writes no more than one and a half bytes for each byte (two give at
  // most three bytes of UTF-8, four at most four), but its vector paths
  // store ahead, as a code page's do: `out` has room for three bytes for
  // each byte of `bytes`.
  Decoded ToUtf8(std::string_view bytes, char* out) const;
  // The same with the vector path `blocks` (nullptr: none) in place of the
  // fastest this processor has: the same result whichever it is.
  Decoded ToUtf8With(detail::FourByteBlocks blocks, std::string_view bytes, char* out) const;

  Gb18030(const Gb18030&) = delete;
  Gb18030& operator=(const Gb18030&) = delete;

 private:
  Gb18030();

  // Converts characters of `p` (well-formed UTF-8, `n` bytes) up to the
  // first byte of ASCII or the end, writing to `o` and moving it on;
  // returns the bytes read.
  std::size_t FormsUpToAscii(detail::FourByteBlocks blocks, const unsigned char* p, std::size_t n,
                             char*& o) const;

  // Converts the whole four-byte codes with a character at the start of
  // `p` (`n` bytes) to `o`, moving it on; returns the bytes read.
  std::size_t FourByteRun(detail::FourByteBlocks blocks, const unsigned char* p, std::size_t n,
                          char*& o) const;

  // The codes of one and two bytes: the characters of most texts, which its
  // vector paths take a block at a time, and the walk one by one
  // (FlatCodePage::Utf8Entries).
  FlatCodePage flat_;
  // By number of a four-byte code of the Basic Multilingual Plane: the
  // character's UTF-8 in the low three bytes in memory order, their count in
  // the top byte.
  std::vector<std::uint32_t> bmpFours_;
  // By character of the Basic Multilingual Plane: its form's bytes in
  // memory order (two or four; a surrogate has none). ASCII is itself.
  std::vector<std::uint32_t> forms_;
  // Past the plane, by (character - U+10000) % 12600: the form's bytes
  // with a first byte of 90, to which (character - U+10000) / 12600 adds.
  std::vector<std::uint32_t> supplementaryForms_;
  detail::FourByteBlocks fourByteBlocks_;
  detail::FourByteBlocks supplementaryBlocks_;
};

}  // namespace plimsett::encodings
