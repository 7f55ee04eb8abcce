// UTF-16 turned into UTF-8, for --code-page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plimsett::encodings {

// A text in UTF-16 (a file that starts with its byte-order mark, which
// --code-page reads as UTF-16, as the page does) turned into UTF-8, chunk
// by chunk: a byte or a surrogate pair cut by a chunk boundary is carried
// over. The mark itself becomes UTF-8's, which CodePageEncoder skips.
class Utf16ToUtf8 {
 public:
  // What is no UTF-16 (a surrogate without its partner, a byte left over at
  // the end) becomes U+FFFD where `replace`, as a browser's decoder gives
  // it to the page; otherwise it stops the conversion with an
  // Unconvertible that names the bytes and their offset.
  Utf16ToUtf8(bool bigEndian, bool replace) : bigEndian_(bigEndian), replace_(replace) {}

  // Most bytes Convert or Finish writes for a chunk of `n` bytes.
  static constexpr std::size_t MaxOutput(std::size_t n) { return 3 * (n / 2) + 12; }

  std::size_t Convert(std::string_view bytes, char* out);
  // The input ended: a byte or a high surrogate still carried.
  std::size_t Finish(char* out);

 private:
  char* Unit(char16_t unit, std::uint64_t offset, char* o);
  char* NoUtf16(std::uint64_t offset, std::size_t length, char* o);

  bool bigEndian_;
  bool replace_;
  bool haveByte_ = false;
  unsigned char byte_ = 0;
  bool haveHigh_ = false;
  char16_t high_ = 0;
  std::uint64_t fed_ = 0;  // bytes fed so far
};

}  // namespace plimsett::encodings
