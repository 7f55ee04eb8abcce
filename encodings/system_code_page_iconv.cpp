// The native build's code pages: flat tables (flat_code_page.h) filled once
// through iconv, one character at a time (the pairs of a lead byte in one
// call, where that gives the very same), and corrected where Windows'
// tables say otherwise.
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
#include <stdexcept>
#include <string>

#include "encodings/code_page.h"
#include "encodings/system_code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr std::uint16_t kNoForm = FlatCodePage::kNoForm;

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The state back to the start of a text.
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts the whole of `in`, as a text of its own (the state starts
  // afresh and is flushed at the end). Returns the bytes written to `out`,
  // or -1 unless every byte of `in` converted.
  long Convert(const void* in, std::size_t size, void* out, std::size_t room) {
    Reset();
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

  // Converts what it can of `in` from where the call before left the
  // state, and stops at the first bytes it cannot convert or at the end.
  // Returns the bytes of `in` read and sets `written`; `complete` says
  // whether all of `in` was read.
  std::size_t Continue(const void* in, std::size_t size, void* out, std::size_t room,
                       std::size_t& written, bool& complete) {
    char* inPointer = static_cast<char*>(const_cast<void*>(in));
    char* outPointer = static_cast<char*>(out);
    std::size_t inLeft = size;
    std::size_t outLeft = room;
    complete =
        iconv(cd_, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<std::size_t>(-1);
    written = room - outLeft;
    return size - inLeft;
  }

  // Whether the state holds nothing more to write.
  bool Flushed() {
    char out[16];
    char* outPointer = out;
    std::size_t outLeft = sizeof out;
    return iconv(cd_, nullptr, nullptr, &outPointer, &outLeft) != static_cast<std::size_t>(-1) &&
           outLeft == sizeof out;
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

// The characters of the 256 pairs of `lead` and a second byte, each as
// DecodeAlone gives it, asked in one go: a pair that is no character stops
// the decoder, is marked and skipped. Every pair read must have given one
// character (4 bytes of UTF-32) and the decoder nothing left over;
// otherwise this answers false and the pairs are to be asked one by one.
bool DecodePairs(Iconv& decoder, unsigned lead, char32_t (&characters)[256]) {
  unsigned char pairs[512];
  for (unsigned trail = 0; trail < 256; ++trail) {
    pairs[2 * trail] = static_cast<unsigned char>(lead);
    pairs[2 * trail + 1] = static_cast<unsigned char>(trail);
    characters[trail] = kNoCharacter;
  }
  unsigned char out[4 * 256 + 16];
  unsigned trail = 0;
  decoder.Reset();
  while (trail < 256) {
    std::size_t written = 0;
    bool complete = false;
    const std::size_t read =
        decoder.Continue(pairs + 2 * trail, 2 * (256 - trail), out, sizeof out, written, complete);
    if (read % 2 != 0 || written != 2 * read) return false;
    for (std::size_t k = 0; k < read / 2; ++k) {
      const unsigned char* unit = out + 4 * k;
      characters[trail + k] = char32_t{unit[0]} | char32_t{unit[1]} << 8 | char32_t{unit[2]} << 16 |
                              char32_t{unit[3]} << 24;
    }
    trail += static_cast<unsigned>(read / 2);
    if (complete) break;
    ++trail;  // no character
    decoder.Reset();
  }
  return decoder.Flushed();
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

// What iconv gives, corrected, straight into the flat tables.
struct SystemCodePage::Tables {
  FlatCodePage flat;

  void FillFromIconv(const bool (&lead)[256], Iconv& decoder);
  void CorrectDecoding(const bool (&lead)[256], const GlibcDifferences& facts);
  void FillEncoding(const GlibcDifferences& facts, Iconv& encoder);
};

namespace {

// Every code page here maps characters of the Basic Multilingual Plane
// only, which is what the flat tables hold; anything else is a C library
// this build does not know.
char16_t Unit(char32_t character) {
  if (character > 0xFFFF) throw std::logic_error("a code page character past U+FFFF");
  return static_cast<char16_t>(character);
}

}  // namespace

void SystemCodePage::Tables::FillFromIconv(const bool (&lead)[256], Iconv& decoder) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!lead[byte]) {
      const unsigned char unit[1] = {static_cast<unsigned char>(byte)};
      const char32_t character = DecodeAlone(decoder, unit, 1);
      if (character != kNoCharacter) {
        flat.SetCharacter(static_cast<std::uint16_t>(byte), Unit(character));
      }
      continue;
    }
    flat.SetLeadByte(static_cast<std::uint8_t>(byte));
    char32_t characters[256];
    const bool together = DecodePairs(decoder, byte, characters);
    for (unsigned trail = 0; trail < 256; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(byte),
                                     static_cast<unsigned char>(trail)};
      const char32_t character = together ? characters[trail] : DecodeAlone(decoder, pair, 2);
      if (character != kNoCharacter) {
        flat.SetCharacter(static_cast<std::uint16_t>(byte << 8 | trail), Unit(character));
      }
    }
  }
}

void SystemCodePage::Tables::CorrectDecoding(const bool (&lead)[256],
                                             const GlibcDifferences& facts) {
  // The C1 rule: Windows gives each single byte from 80 to 9F that has no
  // character of its own the C1 control of the same value (1252's 81, 8D,
  // 8F, 90 and 9D, 932's and 949's 80, ...); glibc gives it none.
  for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
    const auto code = static_cast<std::uint16_t>(byte);
    if (!lead[byte] && flat.CharacterOf(code) == FlatCodePage::kNoCharacter) {
      flat.SetCharacter(code, static_cast<char16_t>(byte));
    }
  }
  for (const SingleByteCharacter& extra : facts.extraBytes) {
    flat.SetCharacter(extra.byte, Unit(extra.character));
  }
  char32_t next = 0;
  for (const PrivateUseBlock& block : facts.privateUse) {
    if (block.firstCharacter != kGoesOn) next = block.firstCharacter;
    for (unsigned leadByte = block.leads.first; leadByte <= block.leads.last; ++leadByte) {
      for (const ByteRange& trails : block.trails) {
        for (unsigned trail = trails.first; trail <= trails.last; ++trail) {
          flat.SetCharacter(static_cast<std::uint16_t>(leadByte << 8 | trail), Unit(next++));
        }
      }
    }
  }
}

// Encoding is decoding inverted. Where several codes decode to one
// character, the one glibc's encoder gives wins, unless Windows prefers
// another (facts.preferredCodes).
void SystemCodePage::Tables::FillEncoding(const GlibcDifferences& facts, Iconv& encoder) {
  const auto add = [&](std::uint16_t code) {
    const char16_t character = flat.CharacterOf(code);
    if (character == FlatCodePage::kNoCharacter) return;
    if (flat.FormOf(character) == kNoForm || EncodeAlone(encoder, character) == code) {
      flat.SetForm(character, code);
    }
  };
  for (unsigned byte = 0; byte < 256; ++byte) {
    add(static_cast<std::uint16_t>(byte));
    if (!flat.IsLeadByte(static_cast<std::uint8_t>(byte))) continue;
    for (unsigned trail = 0; trail < 256; ++trail)
      add(static_cast<std::uint16_t>(byte << 8 | trail));
  }
  for (const PreferredCode& preferred : facts.preferredCodes) {
    flat.SetForm(Unit(preferred.character), preferred.code);
  }
  if (facts.firstPlaceholder == 0) return;
  char32_t placeholder = facts.firstPlaceholder;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<std::uint16_t>(byte);
    if (!flat.IsLeadByte(static_cast<std::uint8_t>(byte)) &&
        flat.CharacterOf(code) == FlatCodePage::kNoCharacter) {
      flat.SetForm(Unit(placeholder++), code);
    }
  }
}

SystemCodePage::SystemCodePage(const CodePageRow& row) : tables_(std::make_unique<Tables>()) {
  Iconv decoder("UTF-32LE", row.iconvName);
  Iconv encoder(row.iconvName, "UTF-32LE");
  if (!decoder.ok() || !encoder.ok()) {
    throw CodePageUnavailable(CodePageUnavailable::Reason::kNotOnThisSystem,
                              "code page " + std::to_string(row.number) +
                                  " is not supported: the C library cannot convert " +
                                  row.iconvName + " (" + std::strerror(errno) + ")");
  }
  bool lead[256] = {};
  for (const ByteRange& range : row.leadBytes) {
    for (unsigned byte = range.first; byte <= range.last; ++byte) lead[byte] = true;
  }
  tables_->FillFromIconv(lead, decoder);
  tables_->CorrectDecoding(lead, row.glibc);
  tables_->FillEncoding(row.glibc, encoder);
  for (unsigned byte = 0; byte < 256; ++byte) leadBytes_[byte] = lead[byte];
  asciiAsItIs_ = tables_->flat.AsciiAsItIs();
}

SystemCodePage::~SystemCodePage() = default;

Converted SystemCodePage::ToUtf8(std::string_view bytes, char* out) {
  return tables_->flat.ToUtf8(bytes, out);
}

Converted SystemCodePage::FromUtf8(std::string_view text, char* out) {
  return tables_->flat.FromUtf8(text, out);
}

}  // namespace plimsett::encodings
