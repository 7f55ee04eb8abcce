#include "encodings/code_page.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "encodings/gb18030.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

std::string HexBytes(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

// A code page of one or two bytes a character, as the system converts it
// (system_code_page.h).
class TableForm final : public CodePageForm {
 public:
  explicit TableForm(const CodePageRow& row) : system_(row) {}

  bool AsciiAsItIs() const override { return system_.AsciiAsItIs(); }

  unsigned CharacterLength(unsigned char lead) const override {
    return system_.IsLeadByte(lead) ? 2 : 1;
  }

  std::size_t CutOff(std::string_view bytes) const override {
    // A byte that is no lead byte ends a character, and from there on every
    // lead byte takes the byte after it. So after the last such byte an odd
    // run of lead bytes leaves the last one waiting for its second byte.
    std::size_t leads = 0;
    while (leads < bytes.size() &&
           system_.IsLeadByte(static_cast<unsigned char>(bytes[bytes.size() - 1 - leads]))) {
      ++leads;
    }
    return leads % 2;
  }

  DecodeStep ToUtf8(std::string_view whole, char* out) override {
    const Converted converted = system_.ToUtf8(whole, out);
    if (converted.refusedAt == kNothingRefused) return {whole.size(), converted.written};
    const std::size_t at = converted.refusedAt;
    if (!system_.IsLeadByte(static_cast<unsigned char>(whole[at]))) {
      return {at, converted.written, 1, 0};
    }
    // A lead byte and the byte after it, which `whole` holds; where that is
    // ASCII, it is a character of its own.
    const bool ascii = static_cast<unsigned char>(whole[at + 1]) < 0x80;
    return {at, converted.written, 2, ascii ? 1u : 0u};
  }

  Converted FromUtf8(std::string_view text, char* out) override {
    return system_.FromUtf8(text, out);
  }

 private:
  SystemCodePage system_;
};

class Gb18030Form final : public CodePageForm {
 public:
  bool AsciiAsItIs() const override { return true; }

  unsigned CharacterLength(unsigned char lead) const override {
    return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
  }

  std::size_t CutOff(std::string_view) const override { return 0; }  // ToUtf8 finds it

  DecodeStep ToUtf8(std::string_view bytes, char* out) override {
    const Gb18030::Decoded decoded = gb18030_.ToUtf8(bytes, out);
    DecodeStep step{decoded.read, decoded.written, decoded.refused, 0};
    // What is read again, as browsers do: all but a lead byte that a byte
    // breaks off, but a lone FF after it and a whole four-byte code without
    // a character, which go with it.
    const auto byte = [&](std::size_t i) {
      return static_cast<unsigned char>(bytes[step.read + i]);
    };
    if (step.bad == 2 && byte(1) < 0x80) step.reread = 1;
    if (step.bad == 3) step.reread = 2;
    if (step.bad == 4 && (byte(3) < 0x30 || byte(3) > 0x39)) step.reread = 3;
    return step;
  }

  Converted FromUtf8(std::string_view text, char* out) override {
    return {gb18030_.FromUtf8(text, out), kNothingRefused};  // every character has a form
  }

 private:
  const Gb18030& gb18030_ = Gb18030::Get();
};

// UTF-8 itself: checked, and passed on as it is.
class Utf8Form final : public CodePageForm {
 public:
  bool AsciiAsItIs() const override { return true; }

  unsigned CharacterLength(unsigned char lead) const override {
    if (lead < 0xC2 || lead > 0xF4) return 1;  // ASCII, or no sequence begins with it
    return static_cast<unsigned>(Utf8Length(lead));
  }

  std::size_t CutOff(std::string_view) const override { return 0; }  // ToUtf8 finds it

  DecodeStep ToUtf8(std::string_view bytes, char* out) override {
    const Utf8Scan scan = ScanUtf8(bytes);
    std::memcpy(out, bytes.data(), scan.valid);
    const std::size_t bad = scan.stop == Utf8Scan::Stop::kInvalid ? scan.length : 0;
    return {scan.valid, scan.valid, bad, 0};
  }

  Converted FromUtf8(std::string_view text, char* out) override {
    std::memcpy(out, text.data(), text.size());
    return {text.size(), kNothingRefused};
  }
};

std::unique_ptr<CodePageForm> FormOf(const CodePageRow& row) {
  switch (row.kind) {
    case CodePageKind::kSingleByte:
    case CodePageKind::kDoubleByte:
      return std::make_unique<TableForm>(row);
    case CodePageKind::kGb18030:
      return std::make_unique<Gb18030Form>();
    case CodePageKind::kUtf8:
      break;
  }
  return std::make_unique<Utf8Form>();
}

[[noreturn, gnu::noinline]] void FailUnsupported(unsigned number) {
  throw CodePageUnavailable(
      CodePageUnavailable::Reason::kNotSupported,
      "code page " + std::to_string(number) + " is not supported (see 'bytesettext --help')");
}

const CodePageRow& RowOf(unsigned number) {
  const CodePageRow* row = FindCodePageRow(number);
  if (row == nullptr) FailUnsupported(number);
  return *row;
}

}  // namespace

std::string Refusal::Describe() const {
  const std::string where = " at offset " + std::to_string(offset);
  const std::string page = "code page " + std::to_string(codePage);
  if (kind == Kind::kNoForm) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    return name + where + " has no form in " + page;
  }
  const bool one = bytes.size() == 1;
  const std::string subject = (one ? "byte " : "bytes ") + HexBytes(bytes) + where;
  if (kind == Kind::kNotUtf8) return subject + (one ? " is" : " are") + " not UTF-8";
  if (kind == Kind::kNotUtf16) return subject + (one ? " is" : " are") + " not UTF-16";
  return subject + (one ? " is" : " are") + " no character of " + page;
}

Unconvertible::Unconvertible(Refusal refusal)
    : refusal_(std::move(refusal)), description_(refusal_.Describe()) {}

CodePage::CodePage(unsigned number) : CodePage(RowOf(number)) {}

CodePage::CodePage(const CodePageRow& row) : row_(row), form_(FormOf(row_)) {
  asciiAsItIs_ = form_->AsciiAsItIs();
  for (unsigned b = 0; b < 256; ++b) {
    lengths_[b] = static_cast<std::uint8_t>(form_->CharacterLength(static_cast<unsigned char>(b)));
  }
}

CodePage::~CodePage() = default;

}  // namespace plimsett::encodings
