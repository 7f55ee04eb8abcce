// The native build's code pages: tables filled once through iconv, one
// character at a time, and corrected where Windows' tables say otherwise.
//
// Why tables and not iconv on the stream: each unit is asked alone, so
// glibc's CP1255 and CP1258, which join a letter and the accent after it
// into one character where Windows keeps two, cannot do so; and encoding is
// the exact inverse of decoding, which is what Windows does without best
// fit (glibc's CP932 encodes U+00A5 YEN SIGN as 5C, which decodes to a
// backslash; here it has no form, as on Windows).
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/code_page.h"
#include "encodings/native_code_pages.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
// A code is a byte (below 0x100) or a lead byte * 256 + second byte (lead
// bytes are 0x81 or more). 0xFFFF is none: FF is no lead byte anywhere.
constexpr std::uint16_t kNoForm = 0xFFFF;
constexpr std::size_t kPageCount = 0x110000 / 256;

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole of `in`, as a text of its own (the state starts
  // afresh and is flushed at the end). Returns the bytes written to `out`,
  // or -1 unless every byte of `in` converted.
  long Convert(const void* in, std::size_t size, void* out, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPointer = static_cast<char*>(const_cast<void*>(in));
    char* outPointer = static_cast<char*>(out);
    std::size_t outLeft = room;
    if (iconv(cd_, &inPointer, &size, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
        size != 0 ||
        iconv(cd_, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
      return -1;
    }
    return static_cast<long>(room - outLeft);
  }

 private:
  iconv_t cd_;
};

// The one character that `bytes` decode to alone, or kNoCharacter.
char32_t DecodeAlone(Iconv& decoder, const unsigned char* bytes, std::size_t size) {
  unsigned char out[8];
  if (decoder.Convert(bytes, size, out, sizeof out) != 4) return kNoCharacter;
  return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
}

// The code glibc's encoder gives `character` alone, or kNoForm.
std::uint16_t EncodeAlone(Iconv& encoder, char32_t character) {
  const unsigned char in[4] = {
      static_cast<unsigned char>(character), static_cast<unsigned char>(character >> 8),
      static_cast<unsigned char>(character >> 16), static_cast<unsigned char>(character >> 24)};
  unsigned char out[4];
  switch (encoder.Convert(in, sizeof in, out, sizeof out)) {
    case 1:
      return out[0];
    case 2:
      return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    default:
      return kNoForm;
  }
}

}  // namespace

struct SystemCodePage::Tables {
  // Decoding: the character of each single byte, and of each lead byte
  // with each second byte (row `leadRow[lead] - 1` of `pairs`).
  char32_t single[256];
  std::uint16_t leadRow[256] = {};
  std::vector<char32_t> pairs;
  // Encoding: the code of each character, by pages of 256 characters
  // (`page[character >> 8]` - 1 of `codes`, 0 where a page has none).
  std::vector<std::uint32_t> page = std::vector<std::uint32_t>(kPageCount, 0);
  std::vector<std::uint16_t> codes;
  // 00-7F are ASCII, so a run of them is copied as it is.
  bool asciiAsItIs = false;

  char32_t& Pair(std::uint8_t lead, std::uint8_t trail) {
    return pairs[(leadRow[lead] - 1u) * 256u + trail];
  }
  std::uint16_t CodeOf(char32_t character) const {
    const std::uint32_t row = page[character >> 8];
    return row == 0 ? kNoForm : codes[(row - 1) * 256 + (character & 0xFF)];
  }
  void FillFromIconv(const bool (&lead)[256], Iconv& decoder);
  void CorrectDecoding(const bool (&lead)[256], const NativeCodePage& facts);
  void FillEncoding(const NativeCodePage& facts, Iconv& encoder);

  std::uint16_t& CodeSlot(char32_t character) {
    std::uint32_t& row = page[character >> 8];
    if (row == 0) {
      codes.resize(codes.size() + 256, kNoForm);
      row = static_cast<std::uint32_t>(codes.size() / 256);
    }
    return codes[(row - 1) * 256 + (character & 0xFF)];
  }
};

void SystemCodePage::Tables::FillFromIconv(const bool (&lead)[256], Iconv& decoder) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned char unit[1] = {static_cast<unsigned char>(byte)};
    single[byte] = lead[byte] ? kNoCharacter : DecodeAlone(decoder, unit, 1);
    if (!lead[byte]) continue;
    leadRow[byte] = static_cast<std::uint16_t>(pairs.size() / 256 + 1);
    pairs.resize(pairs.size() + 256);
    for (unsigned trail = 0; trail < 256; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(byte),
                                     static_cast<unsigned char>(trail)};
      Pair(pair[0], pair[1]) = DecodeAlone(decoder, pair, 2);
    }
  }
}

void SystemCodePage::Tables::CorrectDecoding(const bool (&lead)[256], const NativeCodePage& facts) {
  // The C1 rule: Windows gives each single byte from 80 to 9F that has no
  // character of its own the C1 control of the same value (1252's 81, 8D,
  // 8F, 90 and 9D, 932's and 949's 80, ...); glibc gives it none.
  for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
    if (!lead[byte] && single[byte] == kNoCharacter) single[byte] = byte;
  }
  for (const SingleByteCharacter& extra : facts.extraBytes) {
    single[extra.byte] = extra.character;
  }
  char32_t next = 0;
  for (const PrivateUseBlock& block : facts.privateUse) {
    if (block.firstCharacter != kGoesOn) next = block.firstCharacter;
    for (unsigned leadByte = block.leads.first; leadByte <= block.leads.last; ++leadByte) {
      for (const ByteRange& trails : block.trails) {
        for (unsigned trail = trails.first; trail <= trails.last; ++trail) {
          Pair(static_cast<std::uint8_t>(leadByte), static_cast<std::uint8_t>(trail)) = next++;
        }
      }
    }
  }
}

// Encoding is decoding inverted. Where several codes decode to one
// character, the one glibc's encoder gives wins, unless Windows prefers
// another (facts.preferredCodes).
void SystemCodePage::Tables::FillEncoding(const NativeCodePage& facts, Iconv& encoder) {
  const auto add = [&](char32_t character, std::uint16_t code) {
    if (character == kNoCharacter) return;
    std::uint16_t& slot = CodeSlot(character);
    if (slot == kNoForm) {
      slot = code;
      return;
    }
    if (EncodeAlone(encoder, character) == code) slot = code;
  };
  for (unsigned byte = 0; byte < 256; ++byte) {
    add(single[byte], static_cast<std::uint16_t>(byte));
    if (leadRow[byte] == 0) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      add(Pair(static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(trail)),
          static_cast<std::uint16_t>(byte << 8 | trail));
    }
  }
  for (const PreferredCode& preferred : facts.preferredCodes) {
    CodeSlot(preferred.character) = preferred.code;
  }
  if (facts.firstPlaceholder == 0) return;
  char32_t placeholder = facts.firstPlaceholder;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (leadRow[byte] == 0 && single[byte] == kNoCharacter) {
      CodeSlot(placeholder++) = static_cast<std::uint16_t>(byte);
    }
  }
}

SystemCodePage::SystemCodePage(unsigned number) : tables_(std::make_unique<Tables>()) {
  const NativeCodePage* facts = FindNativeCodePage(number);
  const std::string unsupported = "code page " + std::to_string(number) + " is not supported";
  if (facts == nullptr) {
    throw CodePageUnavailable(CodePageUnavailable::Reason::kNotSupported, unsupported);
  }
  Iconv decoder("UTF-32LE", facts->iconvName);
  Iconv encoder(facts->iconvName, "UTF-32LE");
  if (!decoder.ok() || !encoder.ok()) {
    throw CodePageUnavailable(CodePageUnavailable::Reason::kNotOnThisSystem, unsupported + ": the C library cannot convert " + facts->iconvName +
                                  " (" + std::strerror(errno) + ")");
  }
  bool lead[256] = {};
  for (const ByteRange& range : facts->leadBytes) {
    for (unsigned byte = range.first; byte <= range.last; ++byte) lead[byte] = true;
  }
  tables_->FillFromIconv(lead, decoder);
  tables_->CorrectDecoding(lead, *facts);
  tables_->FillEncoding(*facts, encoder);
  tables_->asciiAsItIs = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    tables_->asciiAsItIs = tables_->asciiAsItIs && !lead[byte] && tables_->single[byte] == byte;
  }
  for (unsigned byte = 0; byte < 256; ++byte) leadBytes_[byte] = lead[byte];
}

SystemCodePage::~SystemCodePage() = default;

namespace {

// Converts `in` character by character with `step(p, o)`, which writes the
// character at `p` to `o`, moves `o` on and returns the character's length,
// or 0 to refuse it. Runs of ASCII are copied as they are where the code
// page allows.
template <typename Step>
Converted Translate(bool asciiAsItIs, std::string_view in, char* out, Step step) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t size = in.size();
  char* o = out;
  std::size_t i = 0;
  while (i < size) {
    if (asciiAsItIs && p[i] < 0x80) {
      if (i + 8 <= size && EightAscii(p + i)) {
        std::memcpy(o, p + i, 8);
        o += 8;
        i += 8;
      } else {
        *o++ = static_cast<char>(p[i++]);
      }
      continue;
    }
    const std::size_t length = step(p + i, o);
    if (length == 0) return {0, i};
    i += length;
  }
  return {static_cast<std::size_t>(o - out), kNothingRefused};
}

}  // namespace

Converted SystemCodePage::ToUtf8(std::string_view bytes, char* out) {
  const Tables& tables = *tables_;
  return Translate(tables.asciiAsItIs, bytes, out, [&](const unsigned char* p, char*& o) {
    const std::uint16_t row = tables.leadRow[p[0]];
    const char32_t character =
        row != 0 ? tables.pairs[(row - 1u) * 256u + p[1]] : tables.single[p[0]];
    if (character == kNoCharacter) return std::size_t{0};
    o += EncodeUtf8(character, o);
    return std::size_t{row != 0 ? 2u : 1u};
  });
}

Converted SystemCodePage::FromUtf8(std::string_view text, char* out) {
  const Tables& tables = *tables_;
  return Translate(tables.asciiAsItIs, text, out, [&](const unsigned char* p, char*& o) {
    const std::size_t length = Utf8Length(p[0]);
    const std::uint16_t code = tables.CodeOf(DecodeUtf8(p, length));
    if (code == kNoForm) return std::size_t{0};
    if (code >= 0x100) *o++ = static_cast<char>(code >> 8);
    *o++ = static_cast<char>(code & 0xFF);
    return length;
  });
}

}  // namespace plimsett::encodings
