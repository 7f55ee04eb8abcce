/*
 * Builds reference tables for a code page by asking the system page to convert each byte, each
 * lead-byte pair and each BMP character one at a time, then converts texts byte by byte from those
 * tables alone. ReadCodePage fills a CodePageTables; FlatOf copies it into a FlatCodePage, and
 * ToUtf8 and FromUtf8 use it directly. Both conversions append to `out` and report a refusal by
 * its offset in the input, with nothing written for that call.
 */
#include "tests/encodings/code_page_reference.h"

#include "encodings/system_code_page.h"

namespace plimsett::encodings::reference {

std::string Utf8Of(char16_t character) {
  const unsigned c = character;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  // Two-byte form for U+0080..U+07FF; e.g. U+00E9 gives C3 A9.
  if (c < 0x800) {
    return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  }
  // Three-byte form: U+4E2D gives E4 B8 AD.
  return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

namespace {

// The character at `text[i]` of well-formed UTF-8, and its length.
char32_t NextCharacter(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned first = byte(0);
  length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For E4 B8 AD: 0x04, then 0x138, then 0x4E2D.
  char32_t c = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(k) & 0x3F);
  return c;
}

// The one character of the Basic Multilingual Plane that `utf8` holds, or
// kNoCharacter.
char16_t OnlyCharacter(std::string_view utf8) {
  if (utf8.empty()) return FlatCodePage::kNoCharacter;
  std::size_t length = 0;
  const char32_t c = NextCharacter(utf8, 0, length);
  // Output holding more than one character, or a character of 0xFFFF or above, counts as no
  // character.
  return length == utf8.size() && c < 0xFFFF ? static_cast<char16_t>(c)
                                             : FlatCodePage::kNoCharacter;
}

}  // namespace

std::vector<unsigned> DoubleByteCodePages() {
  std::vector<unsigned> numbers;
  for (const CodePageRow& row : CodePageRows()) {
    if (row.kind == CodePageKind::kDoubleByte) numbers.push_back(row.number);
  }
  return numbers;
}

CodePageTables ReadCodePage(unsigned number) {
  SystemCodePage page(*FindCodePageRow(number));
  CodePageTables tables;
  tables.number = number;
  // Sized for every 16-bit code and every BMP character, so any of them indexes either table
  // directly.
  tables.character.assign(0x10000, FlatCodePage::kNoCharacter);
  tables.form.assign(0x10000, FlatCodePage::kNoForm);
  char out[16];
  const auto decode = [&](std::uint16_t code, std::string_view bytes) {
    const Converted converted = page.ToUtf8(bytes, out);
    // A code the system refuses keeps kNoCharacter.
    if (converted.refusedAt != kNothingRefused) return;
    tables.character[code] = OnlyCharacter(std::string_view(out, converted.written));
    // Codes are visited in increasing order, so `codes` comes out sorted without a sort.
    if (code >= 0x80 && tables.character[code] != FlatCodePage::kNoCharacter)
      tables.codes.push_back(code);
  };
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    const char first = static_cast<char>(byte);
    // A lead byte is never tried alone; each of its 256 pairs is, e.g. B0 A1 as code 0xB0A1.
    tables.lead[byte] = page.IsLeadByte(static_cast<unsigned char>(byte));
    if (!tables.lead[byte]) {
      decode(static_cast<std::uint16_t>(byte), std::string_view(&first, 1));
      continue;
    }
    for (unsigned second = 0; second < 0x100; ++second) {
      const char pair[2] = {first, static_cast<char>(second)};
      decode(static_cast<std::uint16_t>(byte << 8 | second), std::string_view(pair, 2));
    }
  }
  // Surrogates are no characters on their own, so they get no form.
  for (unsigned c = 0; c < 0xFFFF; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::string utf8 = Utf8Of(static_cast<char16_t>(c));
    const Converted converted = page.FromUtf8(utf8, out);
    // A form longer than two bytes does not fit a 16-bit code and is left as kNoForm.
    if (converted.refusedAt != kNothingRefused || converted.written == 0 || converted.written > 2) {
      continue;
    }
    const auto high = static_cast<unsigned char>(out[0]);
    const auto low = static_cast<unsigned char>(out[1]);
    // Packed as the codes are: one byte as itself, two as lead * 256 + second.
    tables.form[c] = static_cast<std::uint16_t>(converted.written == 1 ? high : high << 8 | low);
    // An ASCII character as two bytes would not fit in place of its UTF-8.
    if (c < 0x80 && converted.written > 1) {
      tables.form[c] = FlatCodePage::kNoForm;
      continue;
    }
    tables.formed.push_back(static_cast<char16_t>(c));
  }
  return tables;
}

FlatCodePage FlatOf(const CodePageTables& tables) {
  FlatCodePage page;
  // Only bytes from 0x80 up are set as lead bytes.
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    if (tables.lead[byte]) page.SetLeadByte(static_cast<std::uint8_t>(byte));
  }
  for (unsigned code = 0; code < 0x10000; ++code) {
    if (tables.character[code] != FlatCodePage::kNoCharacter)
      page.SetCharacter(static_cast<std::uint16_t>(code), tables.character[code]);
  }
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (tables.form[c] != FlatCodePage::kNoForm)
      page.SetForm(static_cast<char16_t>(c), tables.form[c]);
  }
  return page;
}

Converted ToUtf8(const CodePageTables& tables, std::string_view bytes, std::string& out) {
  const std::size_t start = out.size();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    unsigned code = first;
    if (tables.lead[first]) {
      // A lead byte with no second byte left is refused where it stands.
      if (i + 1 == bytes.size()) return {0, i};
      length = 2;
      code = first << 8 | static_cast<unsigned char>(bytes[i + 1]);
    }
    const char16_t character = tables.character[code];
    if (character == FlatCodePage::kNoCharacter) return {0, i};
    out += Utf8Of(character);
    i += length;
  }
  // Counts only what this call appended, since `out` may already hold text.
  return {out.size() - start, kNothingRefused};
}

Converted FromUtf8(const CodePageTables& tables, std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 0;
    const char32_t character = NextCharacter(text, i, length);
    // Characters beyond the BMP have no entry and are refused.
    const std::uint16_t code = character < 0x10000 ? tables.form[character] : FlatCodePage::kNoForm;
    if (code == FlatCodePage::kNoForm) return {0, i};
    // A two-byte code writes its lead byte first: 0xB0A1 becomes B0 A1.
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    i += length;
  }
  return {out.size() - start, kNothingRefused};
}

}  // namespace plimsett::encodings::reference
