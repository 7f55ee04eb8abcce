// The web page's code pages: flat tables (flat_code_page.h) filled from the
// data the native build wrote at build time (embedded_code_pages.h). No
// system converter is asked.
#include <string>

#include "encodings/code_page.h"
#include "encodings/embedded_code_pages.h"
#include "encodings/flat_code_page.h"
#include "encodings/system_code_page.h"

namespace plimsett::encodings {

struct SystemCodePage::Tables {
  FlatCodePage flat;
};

SystemCodePage::SystemCodePage(const CodePageRow& row) : tables_(std::make_unique<Tables>()) {
  const EmbeddedCodePage* found = nullptr;
  for (const EmbeddedCodePage& page : EmbeddedCodePages()) {
    if (page.number == row.number) found = &page;
  }
  if (found == nullptr) {
    throw CodePageUnavailable(
        CodePageUnavailable::Reason::kNotOnThisSystem,
        "code page " + std::to_string(row.number) + " is not among the tables this build carries");
  }
  FlatCodePage& flat = tables_->flat;
  // Codes in ascending order, so that where several decode to one
  // character the first is its form, unless `forms` says otherwise.
  const auto decodes = [&](unsigned code, char16_t character) {
    flat.SetCharacter(static_cast<std::uint16_t>(code), character);
    if (character != FlatCodePage::kNoCharacter && flat.FormOf(character) == FlatCodePage::kNoForm)
      flat.SetForm(character, static_cast<std::uint16_t>(code));
  };
  std::size_t leads = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (leads < found->leadBytes.size() && found->leadBytes[leads] == byte) {
      flat.SetLeadByte(static_cast<std::uint8_t>(byte));
      leadBytes_[byte] = true;
      for (unsigned trail = 0; trail < 256; ++trail) {
        decodes(byte << 8 | trail, found->pairs[leads * 256 + trail]);
      }
      ++leads;
    } else {
      decodes(byte, found->single[byte]);
    }
  }
  for (const EmbeddedForm& form : found->forms) flat.SetForm(form.character, form.code);
  asciiAsItIs_ = flat.AsciiAsItIs();
}

SystemCodePage::~SystemCodePage() = default;

Converted SystemCodePage::ToUtf8(std::string_view bytes, char* out) {
  return tables_->flat.ToUtf8(bytes, out);
}

Converted SystemCodePage::FromUtf8(std::string_view text, char* out) {
  return tables_->flat.FromUtf8(text, out);
}

}  // namespace plimsett::encodings
