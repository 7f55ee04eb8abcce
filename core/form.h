// The forms a text's bytes are written in (forms.h tells each).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace plimsett {

enum class Form : std::uint8_t {
  kDecimal,  // 214,208: the byte-set text
  kSigned,   // -42,-48: Java's signed bytes
  kHex,      // d6 d0: a hex dump
  k0x,       // 0xd6, 0xd0: an array in C, C#, Rust or Go
  kEscape,   // \xd6\xd0: a C or Python string literal
};

inline constexpr std::size_t kFormCount = 5;

namespace detail {

// For each form, the first of `ways` (the fastest first) that the build and
// the processor have for it, each asked once: nullptr where none has one.
template <typename Way>
std::array<Way, kFormCount> FirstOfEachForm(std::initializer_list<Way (*)(Form)> ways) {
  std::array<Way, kFormCount> first{};
  for (std::size_t form = 0; form < kFormCount; ++form) {
    for (const auto way : ways) {
      first[form] = way(static_cast<Form>(form));
      if (first[form] != nullptr) break;
    }
  }
  return first;
}

}  // namespace detail
}  // namespace plimsett
