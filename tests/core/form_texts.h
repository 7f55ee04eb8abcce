// Seeded random texts of each form other than decimal: mostly its pieces as
// its writer writes them, among what it reads besides (other cases and
// separators, brackets, quotes) and what it names (zeros, bytes out of
// range, stray words, two-byte characters whose second byte is a
// separator).
#pragma once

#include <random>
#include <string>
#include <string_view>

#include "core/forms.h"

namespace plimsett::test_support {

inline std::string RandomFormText(std::mt19937& rng, Form form, std::size_t pieces) {
  const auto pick = [&rng](auto& list) { return list[rng() % std::size(list)]; };
  static constexpr std::string_view kSignedOthers[] = {
      "[", "]", " ",   ", ", "\r\n", "-0",   "0",          "+5",  "007",      "-129", "128",
      "-", "x", "- 4", ",,", "-1",   "-128", "4294967296", "1 2", "\xD6\xD0", "\x81,"};
  static constexpr std::string_view kHexOthers[] = {
      " ", ",", ":", "\n", "  ", "D6", "Ff", "00", "d", "zz", "0x", "\xD6\xD0", "\x81 ", "d6d0"};
  static constexpr std::string_view k0xOthers[] = {
      "{",     "}",  "[", "]",  " ",  ",",      ",\n",      "0XD6",  "0x0", "0x00d6",
      "0x1FF", "0x", "0", "12", "zz", "0xd6zz", "\xD6\xD0", "\x81,", "0x 1"};
  static constexpr std::string_view kEscapeOthers[] = {
      "'",  "\"",   "b'",  " ",   "\n",     "\\XD6",    "\\xD6",  "\\x00", "\\x",
      "\\", "\\xd", "\\n", "abc", "\\x1ff", "\xD6\xD0", "\x81\\", "b"};
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (rng() % 4 != 0) {
      // As the writer writes it, with the separator before it.
      const char byte = static_cast<char>(1 + rng() % 255);
      const std::string written = EncodeInForm(form, std::string_view(&byte, 1));
      switch (form) {
        case Form::kSigned:
          text += ",";
          break;
        case Form::kHex:
          text += " ";
          break;
        case Form::k0x:
          text += ", ";
          break;
        default:
          break;
      }
      text += written;
      continue;
    }
    switch (form) {
      case Form::kSigned:
        text += pick(kSignedOthers);
        break;
      case Form::kHex:
        text += pick(kHexOthers);
        break;
      case Form::k0x:
        text += pick(k0xOthers);
        break;
      default:
        text += pick(kEscapeOthers);
        break;
    }
  }
  // Around it all, now and then, what the form reads around its pieces.
  if (rng() % 3 == 0) {
    switch (form) {
      case Form::kSigned:
        return "[" + text + "]";
      case Form::k0x:
        return rng() % 2 == 0 ? "{" + text + "}\n" : " [" + text + ",]";
      case Form::kEscape:
        return rng() % 2 == 0 ? "b'" + text + "'" : "\"" + text + "\"\r\n";
      default:
        break;
    }
  }
  return text;
}

}  // namespace plimsett::test_support
