#include "encodings/code_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "encodings/ascii_runs.h"
#include "encodings/gb18030.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

// Thai, Japanese, simplified Chinese, Korean, traditional Chinese, then
// central European, Cyrillic, western, Greek, Turkish, Hebrew, Arabic,
// Baltic and Vietnamese: every code page Windows uses as a system's ANSI
// code page; then GB18030 and UTF-8.
constexpr std::array<unsigned, 16> kSupported = {
    874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 54936, 65001,
};

constexpr std::array<unsigned char, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};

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

[[noreturn]] void Refuse(Refusal::Kind kind, unsigned codePage, std::uint64_t offset,
                         std::string_view bytes) {
  Refusal refusal;
  refusal.kind = kind;
  refusal.codePage = codePage;
  refusal.offset = offset;
  refusal.bytes = std::string(bytes);
  throw Unconvertible(std::move(refusal));
}

}  // namespace

std::span<const unsigned> SupportedCodePages() { return kSupported; }

bool IsSupportedCodePage(unsigned number) {
  return std::find(kSupported.begin(), kSupported.end(), number) != kSupported.end();
}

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

CodePage::CodePage(unsigned number) : number_(number) {
  if (!IsSupportedCodePage(number)) {
    throw CodePageUnavailable(
        CodePageUnavailable::Reason::kNotSupported,
        "code page " + std::to_string(number) + " is not supported (see 'bytesettext --help')");
  }
  if (number == kGb18030CodePage) {
    gb18030_ = &Gb18030::Get();
  } else if (number != kUtf8CodePage) {
    system_ = std::make_unique<SystemCodePage>(number);
  }
}

CodePage::~CodePage() = default;

unsigned CharacterLength(const SystemCodePage* system, bool gb18030, unsigned char lead) {
  if (system != nullptr) return system->IsLeadByte(lead) ? 2 : 1;
  if (gb18030) return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
  const auto length = static_cast<unsigned>(Utf8Length(lead));
  return length == 0 ? 1 : length;
}

unsigned CodePage::CharacterLength(unsigned char lead) const {
  return encodings::CharacterLength(system_.get(), gb18030_ != nullptr, lead);
}

template <typename Take, typename Invalid>
void Utf8Carry::Feed(std::string_view chunk, Take take, Invalid invalid) {
  std::uint64_t offset = fed_;  // of chunk[0]
  fed_ += chunk.size();
  if (carried_ > 0) {
    // Complete the carried sequence from the first bytes of the chunk and
    // hand it over on its own. Four bytes hold any sequence, so the scan
    // comes back incomplete only when the chunk is shorter than the rest.
    const std::uint64_t start = offset - carried_;
    const std::size_t more = std::min(chunk.size(), std::size_t{4} - carried_);
    std::memcpy(carry_ + carried_, chunk.data(), more);
    const Utf8Scan scan = ScanUtf8(std::string_view(carry_, carried_ + more));
    if (scan.valid == 0 && scan.stop == Utf8Scan::Stop::kIncomplete) {
      carried_ += more;
      return;
    }
    // The bytes carried start a sequence, so what is taken or refused
    // holds them all.
    std::size_t length = scan.length;
    if (scan.valid == 0) {
      invalid(std::string_view(carry_, length), start);
    } else {
      length = Utf8Length(static_cast<unsigned char>(carry_[0]));
      take(std::string_view(carry_, length), start);
    }
    chunk.remove_prefix(length - carried_);
    offset += length - carried_;
    carried_ = 0;
  }
  for (;;) {
    const Utf8Scan scan = ScanUtf8(chunk);
    if (scan.valid > 0) take(chunk.substr(0, scan.valid), offset);
    const std::string_view rest = chunk.substr(scan.valid);
    switch (scan.stop) {
      case Utf8Scan::Stop::kEnd:
        return;
      case Utf8Scan::Stop::kIncomplete:
        std::memcpy(carry_, rest.data(), rest.size());
        carried_ = rest.size();
        return;
      case Utf8Scan::Stop::kInvalid:
        invalid(rest.substr(0, scan.length), offset + scan.valid);
        chunk = rest.substr(scan.length);
        offset += scan.valid + scan.length;
        break;
    }
  }
}

void Utf8Carry::Finish(Refusal::Kind kind, unsigned codePage) const {
  if (carried_ > 0) {
    Refuse(kind, codePage, fed_ - carried_, std::string_view(carry_, carried_));
  }
}

bool Utf8Carry::FeedAscii(std::string_view chunk) {
  if (carried_ > 0 ||
      !detail::AllAscii(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size())) {
    return false;
  }
  fed_ += chunk.size();
  return true;
}

std::size_t CodePageEncoder::Encode(std::string_view chunk, char* out) {
  const std::string_view bytes = EncodeOrPass(chunk, out);
  if (bytes.data() != out && !bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return bytes.size();
}

std::string_view CodePageEncoder::EncodeOrPass(std::string_view chunk, char* out) {
  if ((!codePage_.system_ || codePage_.system_->AsciiAsItIs()) && carry_.FeedAscii(chunk)) {
    return chunk;
  }
  std::size_t written = 0;
  carry_.Feed(
      chunk,
      [&](std::string_view stretch, std::uint64_t offset) {
        written += Take(stretch, offset, out + written);
      },
      [&](std::string_view bytes, std::uint64_t offset) {
        if (unmapped_ == Unmapped::kRefuse) {
          Refuse(Refusal::Kind::kNotUtf8, codePage_.number(), offset, bytes);
        }
        out[written++] = '?';
      });
  return std::string_view(out, written);
}

std::size_t CodePageEncoder::Take(std::string_view stretch, std::uint64_t offset, char* out) {
  if (offset == 0 && stretch.starts_with(std::string_view(
                         reinterpret_cast<const char*>(kByteOrderMark.data()), 3))) {
    stretch.remove_prefix(3);
    offset = 3;
  }
  if (codePage_.gb18030_) return codePage_.gb18030_->FromUtf8(stretch, out);  // every character
  if (!codePage_.system_) {
    std::memcpy(out, stretch.data(), stretch.size());
    return stretch.size();
  }
  SystemCodePage& system = *codePage_.system_;
  Converted converted = system.FromUtf8(stretch, out);
  std::size_t written = 0;
  while (unmapped_ == Unmapped::kQuestionMark && converted.refusedAt != kNothingRefused) {
    // What comes before the character is converted again alone (a refusal
    // leaves what was written undefined), then `?` for it.
    const std::string_view clean = stretch.substr(0, converted.refusedAt);
    written += system.FromUtf8(clean, out + written).written;
    out[written++] = '?';
    stretch.remove_prefix(clean.size() + Utf8Length(static_cast<unsigned char>(stretch[clean.size()])));
    converted = system.FromUtf8(stretch, out + written);
  }
  if (converted.refusedAt == kNothingRefused) return written + converted.written;
  Refusal refusal;
  refusal.kind = Refusal::Kind::kNoForm;
  refusal.codePage = codePage_.number();
  refusal.offset = offset + converted.refusedAt;
  refusal.character = FirstCharacter(stretch.substr(converted.refusedAt));
  throw Unconvertible(std::move(refusal));
}

void CodePageEncoder::Finish() const { carry_.Finish(Refusal::Kind::kNotUtf8, codePage_.number()); }

std::size_t CodePageEncoder::Finish(char* out) {
  if (unmapped_ == Unmapped::kRefuse) {
    Finish();
    return 0;
  }
  if (!carry_.FinishCarried()) return 0;
  *out = '?';
  return 1;
}

std::size_t CodePageDecoder::Decode(std::string_view chunk, char* out) {
  const std::string_view text = DecodeOrPass(chunk, out);
  if (text.data() != out && !text.empty()) std::memcpy(out, text.data(), text.size());
  return text.size();
}

std::string_view CodePageDecoder::DecodeOrPass(std::string_view chunk, char* out) {
  if (codePage_.gb18030_) return DecodeGb18030(chunk, out);
  std::size_t written = 0;
  if (!codePage_.system_) {
    // UTF-8 is only checked: it passes as it is.
    if (carry_.FeedAscii(chunk)) return chunk;
    carry_.Feed(
        chunk,
        [&](std::string_view stretch, std::uint64_t) {
          std::memcpy(out + written, stretch.data(), stretch.size());
          written += stretch.size();
        },
        [](std::string_view bytes, std::uint64_t offset) {
          Refuse(Refusal::Kind::kNoCharacter, kUtf8CodePage, offset, bytes);
        });
    return std::string_view(out, written);
  }
  const SystemCodePage& system = *codePage_.system_;
  std::uint64_t offset = fed_;
  fed_ += chunk.size();
  if (!haveLead_ && system.AsciiAsItIs() &&
      detail::AllAscii(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size())) {
    return chunk;
  }
  if (haveLead_ && !chunk.empty()) {
    const char unit[2] = {lead_, chunk[0]};
    written += Take(std::string_view(unit, 2), offset - 1, out);
    haveLead_ = false;
    chunk.remove_prefix(1);
    ++offset;
  }
  // A byte that is no lead byte ends a character, and from there on every
  // lead byte takes the byte after it. So after the last such byte an odd
  // run of lead bytes leaves the last one waiting for its second byte.
  std::size_t leads = 0;
  while (leads < chunk.size() &&
         system.IsLeadByte(static_cast<unsigned char>(chunk[chunk.size() - 1 - leads]))) {
    ++leads;
  }
  if (leads % 2 == 1) {
    haveLead_ = true;
    lead_ = chunk.back();
    chunk.remove_suffix(1);
  }
  if (!chunk.empty()) written += Take(chunk, offset, out + written);
  return std::string_view(out, written);
}

std::size_t CodePageDecoder::Take(std::string_view whole, std::uint64_t offset, char* out) {
  SystemCodePage& system = *codePage_.system_;
  const Converted converted = system.ToUtf8(whole, out);
  if (converted.refusedAt == kNothingRefused) return converted.written;
  const std::size_t at = converted.refusedAt;
  const std::size_t length = system.IsLeadByte(static_cast<unsigned char>(whole[at])) ? 2 : 1;
  Refuse(Refusal::Kind::kNoCharacter, codePage_.number(), offset + at, whole.substr(at, length));
}

std::string_view CodePageDecoder::DecodeGb18030(std::string_view chunk, char* out) {
  const Gb18030& gb18030 = *codePage_.gb18030_;
  std::uint64_t offset = fed_;  // of chunk[0]
  fed_ += chunk.size();
  if (gbCarried_ == 0 &&
      detail::AllAscii(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size())) {
    return chunk;
  }
  std::size_t written = 0;
  if (gbCarried_ > 0) {
    // Complete the character carried over from the first bytes of the
    // chunk; whatever else those bytes hold that is whole goes with it.
    char unit[4];
    const std::size_t more = std::min(chunk.size(), sizeof unit - gbCarried_);
    std::memcpy(unit, gbCarry_, gbCarried_);
    std::memcpy(unit + gbCarried_, chunk.data(), more);
    const std::string_view joined(unit, gbCarried_ + more);
    char text[Gb18030::MaxToUtf8(sizeof unit)];  // the room, which `out` may lack
    const Gb18030::Decoded decoded = gb18030.ToUtf8(joined, text);
    std::memcpy(out, text, decoded.written);
    if (decoded.read == 0 && decoded.refused != 0) {
      Refuse(Refusal::Kind::kNoCharacter, codePage_.number(), offset - gbCarried_,
             joined.substr(0, decoded.refused));
    }
    if (decoded.read == 0) {  // the chunk is too short to complete it
      std::memcpy(gbCarry_ + gbCarried_, chunk.data(), chunk.size());
      gbCarried_ += chunk.size();
      return std::string_view(out, 0);
    }
    written = decoded.written;
    chunk.remove_prefix(decoded.read - gbCarried_);
    offset += decoded.read - gbCarried_;
    gbCarried_ = 0;
  }
  const Gb18030::Decoded decoded = gb18030.ToUtf8(chunk, out + written);
  if (decoded.refused != 0) {
    Refuse(Refusal::Kind::kNoCharacter, codePage_.number(), offset + decoded.read,
           chunk.substr(decoded.read, decoded.refused));
  }
  written += decoded.written;
  gbCarried_ = chunk.size() - decoded.read;  // at most three bytes
  std::memcpy(gbCarry_, chunk.data() + decoded.read, gbCarried_);
  return std::string_view(out, written);
}

void CodePageDecoder::Finish() const {
  if (gbCarried_ > 0) {
    Refuse(Refusal::Kind::kNoCharacter, codePage_.number(), fed_ - gbCarried_,
           std::string_view(gbCarry_, gbCarried_));
  }
  if (codePage_.gb18030_) return;
  if (!codePage_.system_) return carry_.Finish(Refusal::Kind::kNoCharacter, kUtf8CodePage);
  if (haveLead_) {
    Refuse(Refusal::Kind::kNoCharacter, codePage_.number(), fed_ - 1, std::string_view(&lead_, 1));
  }
}

}  // namespace plimsett::encodings
