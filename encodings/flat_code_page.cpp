#include "encodings/flat_code_page.h"

#include <cstring>
#include <stdexcept>

#include "encodings/ascii_runs.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

constexpr std::size_t kCodes = 0x10000;

// An entry of the decoding table: the UTF-8 bytes of a character in the
// order they are written, and how many there are (0: no character).
struct Utf8Entry {
  char bytes[3];
  std::uint8_t count;
};
static_assert(sizeof(Utf8Entry) == sizeof(std::uint32_t));

std::uint32_t MakeEntry(char16_t character) {
  char utf8[4];
  Utf8Entry entry{};
  entry.count = static_cast<std::uint8_t>(EncodeUtf8(character, utf8));
  std::memcpy(entry.bytes, utf8, entry.count);
  std::uint32_t word;
  std::memcpy(&word, &entry, sizeof word);
  return word;
}

Utf8Entry EntryOf(std::uint32_t word) {
  Utf8Entry entry;
  std::memcpy(&entry, &word, sizeof entry);
  return entry;
}

}  // namespace

FlatCodePage::FlatCodePage() : utf8_(kCodes, 0), forms_(kCodes, kNoForm) {}

void FlatCodePage::SetLeadByte(std::uint8_t byte) {
  if (byte < 0x80) throw std::logic_error("a lead byte below 0x80");
  leads_[byte] = true;
}

void FlatCodePage::SetCharacter(std::uint16_t code, char16_t character) {
  // A surrogate is no character; U+FFFF is kNoCharacter.
  if (character >= 0xD800 && character < 0xE000) throw std::logic_error("a surrogate as character");
  utf8_[code] = character == kNoCharacter ? 0 : MakeEntry(character);
  if (code < 0x80) CheckAscii();
}

void FlatCodePage::SetForm(char16_t character, std::uint16_t code) {
  // FromUtf8 writes in place of the UTF-8 it reads, which has room for a
  // code of two bytes from U+0080 on only.
  if (character < 0x80 && code != kNoForm && code > 0xFF) throw std::logic_error("an ASCII character as two bytes");
  forms_[character] = code;
  if (character < 0x80) CheckAscii();
}

char16_t FlatCodePage::CharacterOf(std::uint16_t code) const {
  const Utf8Entry entry = EntryOf(utf8_[code]);
  if (entry.count == 0) return kNoCharacter;
  return static_cast<char16_t>(
      DecodeUtf8(reinterpret_cast<const unsigned char*>(entry.bytes), entry.count));
}

void FlatCodePage::CheckAscii() {
  asciiAsItIs_ = true;
  for (char16_t c = 0; c < 0x80; ++c) {
    asciiAsItIs_ = asciiAsItIs_ && CharacterOf(c) == c && forms_[c] == c;
  }
}

namespace {

// Converts `in` with `step(p, o)`, which writes the character at `p` to `o`,
// moves `o` on and returns the character's length, or 0 to refuse it. Runs
// of ASCII are copied as they are where `ascii` says they stay so.
template <typename Step>
Converted Translate(bool ascii, std::string_view in, char* out, Step step) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    if (ascii && p[i] < 0x80) {
      const std::size_t run = detail::CopyAsciiRun(p + i, n - i, o);
      i += run;
      o += run;
      continue;
    }
    // The characters up to the next byte that begins a run of ASCII.
    do {
      const std::size_t length = step(p + i, o);
      if (length == 0) return {0, i};
      i += length;
    } while (i < n && !(ascii && p[i] < 0x80));
  }
  return {static_cast<std::size_t>(o - out), kNothingRefused};
}

}  // namespace

Converted FlatCodePage::ToUtf8(std::string_view bytes, char* out) const {
  const std::uint32_t* const utf8 = utf8_.data();
  return Translate(asciiAsItIs_, bytes, out, [&](const unsigned char* p, char*& o) {
    const bool lead = leads_[p[0]];
    const Utf8Entry entry = EntryOf(utf8[lead ? p[0] << 8 | p[1] : p[0]]);
    if (entry.count == 0) return std::size_t{0};
    std::memcpy(o, entry.bytes, 3);  // the room of three bytes for each byte read
    o += entry.count;
    return std::size_t{lead ? 2u : 1u};
  });
}

Converted FlatCodePage::FromUtf8(std::string_view text, char* out) const {
  const std::uint16_t* const forms = forms_.data();
  return Translate(asciiAsItIs_, text, out, [&](const unsigned char* p, char*& o) {
    std::size_t length;
    unsigned character;
    if (p[0] < 0x80) {
      length = 1;
      character = p[0];
    } else if (p[0] < 0xE0) {
      length = 2;
      character = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    } else if (p[0] < 0xF0) {
      length = 3;
      character = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    } else {
      return std::size_t{0};  // past U+FFFF
    }
    const std::uint16_t code = forms[character];
    if (code == kNoForm) return std::size_t{0};
    if (code > 0xFF) *o++ = static_cast<char>(code >> 8);
    *o++ = static_cast<char>(code & 0xFF);
    return length;
  });
}

}  // namespace plimsett::encodings
