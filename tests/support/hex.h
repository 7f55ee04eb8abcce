// Bytes as hexadecimal digits, two to a byte, no blanks: "D6D0".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace plimsett::test_support {

inline std::string Hex(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    text += digits;
  }
  return text;
}

}  // namespace plimsett::test_support
