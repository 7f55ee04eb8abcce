// UTF-8 as --code-page reads and writes it: the well-formed sequences of
// Unicode (no overlong forms, no surrogates, nothing past U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plimsett::encodings {

// Where a stretch of UTF-8 stops being whole and well formed.
struct Utf8Scan {
  enum class Stop {
    kEnd,         // every sequence is complete and well formed
    kIncomplete,  // the last `length` bytes start a sequence that the input cut off
    kInvalid,     // the `length` bytes at `valid` are no sequence
  };
  std::size_t valid = 0;  // bytes of complete, well-formed sequences from the start
  Stop stop = Stop::kEnd;
  // kInvalid: the longest start of a sequence there (one byte at the least),
  // so that a stream reports one mistake the same way wherever it is cut.
  std::size_t length = 0;
};

// Whole vectors where the processor has them (utf8_vectors.h), and byte by
// byte from where they stop; the same result as ScanUtf8Reference.
Utf8Scan ScanUtf8(std::string_view text);

// Byte by byte: the reference that every vector path is checked against.
Utf8Scan ScanUtf8Reference(std::string_view text);

// The characters of `utf8`: its bytes but the continuation bytes (10xxxxxx).
// Sixteen bytes at a time with WebAssembly SIMD; the same count as
// CountUtf8CharactersReference.
std::size_t CountUtf8Characters(std::string_view utf8);

// Byte by byte: the reference.
std::size_t CountUtf8CharactersReference(std::string_view utf8);

// Whether the eight bytes from `p` on are all ASCII.
inline bool EightAscii(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

// The number of bytes of the well-formed sequence that `first` begins.
inline std::size_t Utf8Length(unsigned char first) {
  return first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
}

// The character that `p` points at, the start of a complete, well-formed
// sequence of `length` bytes (as Utf8Length gives).
inline char32_t DecodeUtf8(const unsigned char* p, std::size_t length) {
  switch (length) {
    case 1:
      return p[0];
    case 2:
      return (char32_t{p[0] & 0x1Fu} << 6) | (p[1] & 0x3Fu);
    case 3:
      return (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    default:
      return (char32_t{p[0] & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) |
             (char32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
  }
}

// The character at the start of `text`, which starts with a complete,
// well-formed sequence.
inline char32_t FirstCharacter(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  return DecodeUtf8(p, Utf8Length(p[0]));
}

// Writes `character` (a Unicode scalar value) to `out` and returns the
// number of bytes written (1 to 4).
inline std::size_t EncodeUtf8(char32_t character, char* out) {
  const auto put = [&](std::size_t i, std::uint32_t value) {
    out[i] = static_cast<char>(static_cast<unsigned char>(value));
  };
  if (character < 0x80) {
    put(0, character);
    return 1;
  }
  if (character < 0x800) {
    put(0, 0xC0 | (character >> 6));
    put(1, 0x80 | (character & 0x3F));
    return 2;
  }
  if (character < 0x10000) {
    put(0, 0xE0 | (character >> 12));
    put(1, 0x80 | ((character >> 6) & 0x3F));
    put(2, 0x80 | (character & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (character >> 18));
  put(1, 0x80 | ((character >> 12) & 0x3F));
  put(2, 0x80 | ((character >> 6) & 0x3F));
  put(3, 0x80 | (character & 0x3F));
  return 4;
}

}  // namespace plimsett::encodings
