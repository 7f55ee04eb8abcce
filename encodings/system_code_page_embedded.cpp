// The web page's code pages: the tables the native build wrote at build
// time (embedded_code_pages.h), decoded by code and inverted for encoding
// when a code page is opened. No system converter is asked.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/embedded_code_pages.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

struct SystemCodePage::Tables {
  // By code (a byte, or lead byte * 256 + second byte): the character.
  std::vector<std::uint16_t> characters = std::vector<std::uint16_t>(0x10000, kEmbeddedNoCharacter);
  // By character of the Basic Multilingual Plane: the code.
  std::vector<std::uint16_t> forms = std::vector<std::uint16_t>(0x10000, kEmbeddedNoForm);
  // 00-7F are ASCII both ways, so a run of them is copied as it is.
  bool asciiAsItIs = false;
};

SystemCodePage::SystemCodePage(unsigned number) : tables_(std::make_unique<Tables>()) {
  const EmbeddedCodePage* found = nullptr;
  for (const EmbeddedCodePage& page : EmbeddedCodePages()) {
    if (page.number == number) found = &page;
  }
  if (found == nullptr) {
    throw CodePageUnavailable(CodePageUnavailable::Reason::kNotSupported,
                              "code page " + std::to_string(number) + " is not supported");
  }
  Tables& tables = *tables_;
  // Codes in ascending order, so that where several decode to one
  // character the first is its form, unless `forms` says otherwise.
  const auto decodes = [&](std::uint16_t code, std::uint16_t character) {
    tables.characters[code] = character;
    if (character != kEmbeddedNoCharacter && tables.forms[character] == kEmbeddedNoForm)
      tables.forms[character] = code;
  };
  std::size_t row = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (row < found->leadBytes.size() && found->leadBytes[row] == byte) {
      leadBytes_[byte] = true;
      for (unsigned trail = 0; trail < 256; ++trail) {
        decodes(static_cast<std::uint16_t>(byte << 8 | trail), found->pairs[row * 256 + trail]);
      }
      ++row;
    } else {
      decodes(static_cast<std::uint16_t>(byte), found->single[byte]);
    }
  }
  for (const EmbeddedForm& form : found->forms) tables.forms[form.character] = form.code;
  tables.asciiAsItIs = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    tables.asciiAsItIs = tables.asciiAsItIs && !leadBytes_[byte] &&
                         tables.characters[byte] == byte && tables.forms[byte] == byte;
  }
}

SystemCodePage::~SystemCodePage() = default;

namespace {

// Converts `in` with `step(p, o)`, which writes the character at `p` to
// `o`, moves `o` on and returns the character's length, or 0 to refuse it.
// Runs of ASCII are copied eight bytes at a time where the code page allows.
template <typename Step>
Converted Convert(bool asciiAsItIs, std::string_view in, char* out, Step step) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* const end = p + in.size();
  char* o = out;
  while (p != end) {
    if (asciiAsItIs && *p < 0x80) {
      while (end - p >= 8 && EightAscii(p)) {
        std::memcpy(o, p, 8);
        o += 8;
        p += 8;
      }
      while (p != end && *p < 0x80) *o++ = static_cast<char>(*p++);
      continue;
    }
    const std::size_t length = step(p, o);
    if (length == 0) return {0, static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(in.data()))};
    p += length;
  }
  return {static_cast<std::size_t>(o - out), kNothingRefused};
}

}  // namespace

Converted SystemCodePage::ToUtf8(std::string_view bytes, char* out) {
  const Tables& tables = *tables_;
  return Convert(tables.asciiAsItIs, bytes, out, [&](const unsigned char* p, char*& o) {
    const bool pair = leadBytes_[p[0]];
    const std::uint16_t character = tables.characters[pair ? (p[0] << 8 | p[1]) : p[0]];
    if (character == kEmbeddedNoCharacter) return std::size_t{0};
    o += EncodeUtf8(character, o);
    return std::size_t{pair ? 2u : 1u};
  });
}

Converted SystemCodePage::FromUtf8(std::string_view text, char* out) {
  const Tables& tables = *tables_;
  return Convert(tables.asciiAsItIs, text, out, [&](const unsigned char* p, char*& o) {
    const std::size_t length = Utf8Length(p[0]);
    const char32_t character = DecodeUtf8(p, length);
    const std::uint16_t code = character < 0xFFFF ? tables.forms[character] : kEmbeddedNoForm;
    if (code == kEmbeddedNoForm) return std::size_t{0};
    if (code >= 0x100) *o++ = static_cast<char>(code >> 8);
    *o++ = static_cast<char>(code & 0xFF);
    return length;
  });
}

}  // namespace plimsett::encodings
