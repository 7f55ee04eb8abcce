// write_code_page_tables OUT.cpp: writes the code page tables that the web
// page's module carries (encodings/embedded_code_pages.h), as this native
// build's SystemCodePage converts: every single byte, every lead byte with
// every second byte, and every character. So the page converts exactly as
// bytesettext --code-page does here.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/embedded_code_pages.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {
namespace {

// Thrown by the readers below when a code page cannot be put in the tables. main catches it,
// prints its text and removes the partial file.
struct Failure : std::exception {
  explicit Failure(std::string text) : message(std::move(text)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// The one character `bytes` (whole characters) decode to, or none.
std::uint16_t CharacterOf(SystemCodePage& page, unsigned number, std::string_view bytes) {
  // Each conversion here is of one or two bytes, so eight bytes of UTF-8 is room enough.
  char utf8[8];
  const Converted converted = page.ToUtf8(bytes, utf8);
  // A code the page refuses to decode has no character, so it gets kNoCharacter in the tables
  // rather than a throw.
  if (converted.refusedAt != kNothingRefused) return FlatCodePage::kNoCharacter;
  const std::string_view text(utf8, converted.written);
  const char32_t character = FirstCharacter(text);
  // The UTF-8 length of the first character must equal all that was written, so a code that
  // decodes to two characters throws. So does a result at or past 0xFFFF.
  if (Utf8Length(static_cast<unsigned char>(text[0])) != text.size() || character >= 0xFFFF) {
    throw Failure("code page " + std::to_string(number) +
                  " decodes a code to what is not one character of the Basic Multilingual Plane");
  }
  return static_cast<std::uint16_t>(character);
}

// The code `character` encodes to, or FlatCodePage::kNoForm.
std::uint32_t FormOf(SystemCodePage& page, char32_t character) {
  // Four bytes hold the longest UTF-8 character.
  char utf8[4];
  char bytes[8];
  const Converted converted =
      page.FromUtf8(std::string_view(utf8, EncodeUtf8(character, utf8)), bytes);
  if (converted.refusedAt != kNothingRefused) return FlatCodePage::kNoForm;
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < converted.written; ++i) {
    // The bytes are folded with the first byte high, e.g. 0x82 then 0xA0 give 0x82A0, the same
    // layout Read uses for a lead and its trail.
    code = code << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return converted.written <= 2 ? code : 0x10000;  // more than two bytes: refused below
}

// single has one entry per byte, 256 in all. leads lists the lead bytes in rising order. pairs
// holds 256 entries per lead, in the same order. forms holds only the characters whose encoding
// differs from the first code that decodes to them.
struct Tables {
  std::vector<std::uint16_t> single;
  std::vector<std::uint8_t> leads;
  std::vector<std::uint16_t> pairs;
  std::vector<EmbeddedForm> forms;
};

Tables Read(const CodePageRow& row) {
  const unsigned number = row.number;
  SystemCodePage page(row);
  Tables tables;
  // The first code of each character, as the module inverts the table.
  std::vector<std::uint32_t> firstCode(0x10000, FlatCodePage::kNoForm);
  // Only the first code met is kept. Codes are met in rising byte order, with a lead's 256 pairs
  // taking its place.
  const auto decoded = [&](std::uint16_t character, std::uint32_t code) {
    if (character != FlatCodePage::kNoCharacter && firstCode[character] == FlatCodePage::kNoForm)
      firstCode[character] = code;
  };
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char unit[2] = {static_cast<char>(byte), 0};
    // A lead byte alone is no character, so its single entry is kNoCharacter and its characters
    // live in pairs.
    if (page.IsLeadByte(static_cast<unsigned char>(byte))) {
      tables.single.push_back(FlatCodePage::kNoCharacter);
      tables.leads.push_back(static_cast<std::uint8_t>(byte));
      for (unsigned trail = 0; trail < 256; ++trail) {
        const char pair[2] = {static_cast<char>(byte), static_cast<char>(trail)};
        tables.pairs.push_back(CharacterOf(page, number, std::string_view(pair, 2)));
        // The lead goes in the high byte and the trail in the low one, e.g. lead 0x81 and trail
        // 0x40 give 0x8140.
        decoded(tables.pairs.back(), byte << 8 | trail);
      }
    } else {
      tables.single.push_back(CharacterOf(page, number, std::string_view(unit, 1)));
      decoded(tables.single.back(), byte);
    }
  }
  // Every Unicode scalar value is tried. Surrogates are skipped because they have no UTF-8 form of
  // their own.
  for (char32_t character = 0; character < 0x110000; ++character) {
    if (character >= 0xD800 && character < 0xE000) continue;
    const std::uint32_t code = FormOf(page, character);
    // A character past the 16-bit range, or a code past two bytes, is allowed only when the page
    // refuses it.
    if (character >= 0xFFFF || code > 0xFFFF) {
      if (code == FlatCodePage::kNoForm) continue;
      throw Failure("code page " + std::to_string(number) +
                    " gives a character past U+FFFE or more than two bytes");
    }
    // A character whose encoding is the first code that decodes to it needs no entry, since
    // inverting the decode tables already gives it. E.g. if 0x41 decodes to U+0041 and U+0041
    // encodes to 0x41, nothing is written.
    if (code != firstCode[character]) {
      tables.forms.push_back(
          {static_cast<std::uint16_t>(character), static_cast<std::uint16_t>(code)});
    }
  }
  return tables;
}

template <typename T>
void WriteArray(std::FILE* out, const char* type, const std::string& name,
                const std::vector<T>& values) {
  std::fprintf(out, "constexpr %s %s[] = {", type, name.c_str());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Values go out in hex, sixteen to a line, each with a trailing comma. unsigned{} widens uint8
    // and uint16 values for %X.
    std::fprintf(out, "%s0x%X,", i % 16 == 0 ? "\n  " : "", unsigned{values[i]});
  }
  std::fprintf(out, "\n};\n");
}

void Write(std::FILE* out) {
  std::fprintf(out,
               "// Written by write_code_page_tables from the native build's code pages.\n"
               "#include \"encodings/embedded_code_pages.h\"\n\n"
               "namespace plimsett::encodings {\nnamespace {\n\n");
  // Holds the pages written, in order, for the kPages table at the end.
  std::vector<unsigned> numbers;
  for (const CodePageRow& row : CodePageRows()) {
    // GB18030 and UTF-8 need no tables of the system.
    if (row.kind != CodePageKind::kSingleByte && row.kind != CodePageKind::kDoubleByte) continue;
    const unsigned number = row.number;
    numbers.push_back(number);
    const Tables tables = Read(row);
    const std::string suffix = std::to_string(number);
    WriteArray(out, "std::uint16_t", "kSingle" + suffix, tables.single);
    if (!tables.leads.empty()) {
      WriteArray(out, "std::uint8_t", "kLeads" + suffix, tables.leads);
      WriteArray(out, "std::uint16_t", "kPairs" + suffix, tables.pairs);
    }
    // An empty page still gets a kForms constant, so every kPages row can name kForms, kLeads and
    // kPairs for its number.
    if (tables.forms.empty()) {
      std::fprintf(out, "constexpr std::span<const EmbeddedForm> kForms%u;\n", number);
    } else {
      std::fprintf(out, "constexpr EmbeddedForm kForms%u[] = {", number);
      for (std::size_t i = 0; i < tables.forms.size(); ++i) {
        std::fprintf(out, "%s{0x%X, 0x%X},", i % 8 == 0 ? "\n  " : "",
                     unsigned{tables.forms[i].character}, unsigned{tables.forms[i].code});
      }
      std::fprintf(out, "\n};\n");
    }
    // Single-byte pages get empty kLeads and kPairs spans for the same reason.
    if (tables.leads.empty()) {
      std::fprintf(out, "constexpr std::span<const std::uint8_t> kLeads%u;\n", number);
      std::fprintf(out, "constexpr std::span<const std::uint16_t> kPairs%u;\n", number);
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "constexpr EmbeddedCodePage kPages[] = {\n");
  for (const unsigned number : numbers) {
    std::fprintf(out, "    {%u, kSingle%u, kLeads%u, kPairs%u, kForms%u},\n", number, number,
                 number, number, number);
  }
  std::fprintf(out,
               "};\n\n}  // namespace\n\n"
               "std::span<const EmbeddedCodePage> EmbeddedCodePages() { return kPages; }\n\n"
               "}  // namespace plimsett::encodings\n");
}

}  // namespace
}  // namespace plimsett::encodings

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_code_page_tables OUT.cpp\n");
    return 2;
  }
  const std::string path = argv[1];
  // Output goes to OUT.cpp.part and is renamed only on success, so a failed run leaves no
  // half-written OUT.cpp.
  const std::string partial = path + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "w");
  if (out == nullptr) {
    std::perror(partial.c_str());
    return 1;
  }
  try {
    plimsett::encodings::Write(out);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "write_code_page_tables: %s\n", failure.what());
    std::fclose(out);
    std::remove(partial.c_str());
    return 1;
  }
  // A failing fclose can mean unwritten output, so it is treated like a failed rename and the
  // partial file is removed.
  if (std::fclose(out) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
