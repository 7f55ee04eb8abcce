// A code page as the system converts it, one stretch of whole characters at
// a time. The Windows builds ask Windows (system_code_page_windows.cpp);
// the native build answers from flat tables (flat_code_page.h) that it
// fills through iconv and corrects where the C library's tables differ from
// Windows' own (system_code_page_iconv.cpp). Cutting a stream into whole characters,
// offsets and messages are the portable code's (code_page.h).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "encodings/code_pages.h"
#include "encodings/flat_code_page.h"  // Converted

namespace plimsett::encodings {

class SystemCodePage {
 public:
  // A code page of one or two bytes a character. Throws
  // CodePageUnavailable, naming it, when this system cannot convert it.
  explicit SystemCodePage(const CodePageRow& row);
  ~SystemCodePage();
  SystemCodePage(const SystemCodePage&) = delete;
  SystemCodePage& operator=(const SystemCodePage&) = delete;

  // Whether `byte` and the byte after it form one character.
  bool IsLeadByte(unsigned char byte) const { return leadBytes_[byte]; }

  // Whether 00-7F are ASCII both ways, so that ASCII converts to itself.
  bool AsciiAsItIs() const { return asciiAsItIs_; }

  // `bytes` ends on a whole character (its last byte is no lead byte that
  // begins one). Writes its UTF-8 to `out`, which has room for three bytes
  // for each byte of `bytes`. A character that is none of the code page is
  // refused: a byte, or a lead byte and the byte after it; what the
  // characters before it gave is written all the same.
  Converted ToUtf8(std::string_view bytes, char* out);

  // `text` is well-formed UTF-8 of whole characters. Writes its bytes in
  // the code page to `out`, which has room for text.size() bytes. A
  // character that has no form in the code page is refused (no best fit,
  // no default character); what the characters before it gave is written
  // all the same.
  Converted FromUtf8(std::string_view text, char* out);

 private:
  struct Tables;  // each build's own

  std::array<bool, 256> leadBytes_{};
  bool asciiAsItIs_ = false;
  std::unique_ptr<Tables> tables_;
};

}  // namespace plimsett::encodings
