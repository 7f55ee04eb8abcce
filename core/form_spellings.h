// How each form other than decimal spells one byte when it writes it: the
// one place the written forms are defined. The writers' tables and vector
// shapes are made from it; what each form reads is form_reader.cpp's.
#pragma once

#include <array>
#include <cstdint>

#include "core/forms.h"

namespace plimsett::detail {

// A byte's text with the separator that comes before it when it is not the
// first byte of a text: ",-42", " d6", ", 0xd6", "\xd6" (none).
struct FormSpelling {
  std::array<char, 8> text{};
  unsigned length = 0;     // of the text, the separator included
  unsigned separator = 0;  // how many of its first characters are the separator
};

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

constexpr FormSpelling SpellingOf(Form form, std::uint8_t b) {
  FormSpelling spelling;
  const auto put = [&spelling](char c) { spelling.text[spelling.length++] = c; };
  const auto putHex = [&put, b] {
    put(kLowerHexDigits[b >> 4]);
    put(kLowerHexDigits[b & 0xF]);
  };
  switch (form) {
    case Form::kSigned: {
      // Java's byte: 128 to 255 are -128 to -1.
      put(',');
      spelling.separator = 1;
      unsigned magnitude = b;
      if (b >= 128) {
        put('-');
        magnitude = 256 - b;
      }
      if (magnitude >= 100) put(static_cast<char>('0' + magnitude / 100));
      if (magnitude >= 10) put(static_cast<char>('0' + magnitude / 10 % 10));
      put(static_cast<char>('0' + magnitude % 10));
      break;
    }
    case Form::kHex:
      put(' ');
      spelling.separator = 1;
      putHex();
      break;
    case Form::k0x:
      put(',');
      put(' ');
      spelling.separator = 2;
      put('0');
      put('x');
      putHex();
      break;
    case Form::kEscape:
      put('\\');
      put('x');
      putHex();
      break;
    case Form::kDecimal:  // the byte-set text's own writer: comma_numbers.h
      break;
  }
  return spelling;
}

}  // namespace plimsett::detail
