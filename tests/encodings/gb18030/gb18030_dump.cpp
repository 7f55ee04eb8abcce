// gb18030_dump OUT: code page 54936 as bytesettext --code-page converts it
// (CodePageEncoder, CodePageDecoder), written as Gb18030Dump.java writes
// Java's mapping, to be compared with it and with glibc's line by line.
#include <cstdio>
#include <string>
#include <string_view>

#include "encodings/code_page.h"
#include "encodings/code_page_decoder.h"
#include "encodings/code_page_encoder.h"
#include "encodings/utf8.h"
#include "tests/support/hex.h"

namespace plimsett::encodings {
namespace {

using test_support::Hex;

// The one character `bytes` decode to, or "-".
std::string Decode(CodePage& page, std::string_view bytes) {
  CodePageDecoder decoder(page);
  std::string out(decoder.MaxOutput(bytes.size()), '\0');
  try {
    out.resize(decoder.Decode(bytes, out.data()));
    decoder.Finish();
  } catch (const Unconvertible&) {
    return "-";
  }
  if (out.empty() || Utf8Length(static_cast<unsigned char>(out[0])) != out.size()) return "-";
  char name[16];
  std::snprintf(name, sizeof name, "%04X", static_cast<unsigned>(FirstCharacter(out)));
  return name;
}

// After an "a", which gives itself: a byte-order mark at the very start
// is no character of the text.
std::string Encode(CodePage& page, char32_t character) {
  CodePageEncoder encoder(page);
  char utf8[5] = {'a'};
  const std::size_t length = 1 + EncodeUtf8(character, utf8 + 1);
  std::string out(encoder.MaxOutput(length), '\0');
  try {
    out.resize(encoder.Encode(std::string_view(utf8, length), out.data()));
    encoder.Finish();
  } catch (const Unconvertible&) {
    return "-";
  }
  if (!out.starts_with('a')) return "?" + Hex(out);
  return Hex(std::string_view(out).substr(1));
}

int Run(const char* path) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  CodePage page(kGb18030CodePage);
  const auto line = [&](std::string_view bytes) {
    std::fprintf(out, "%s %s\n", Hex(bytes).c_str(), Decode(page, bytes).c_str());
  };
  std::fprintf(out, "decode\n");
  for (unsigned b = 0; b < 256; ++b) line(std::string(1, static_cast<char>(b)));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned b = 0; b < 256; ++b) {
      line(std::string{static_cast<char>(lead), static_cast<char>(b)});
    }
  }
  for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
    for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
      for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
          line(std::string{static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                           static_cast<char>(b4)});
        }
      }
    }
  }
  std::fprintf(out, "encode\n");
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::fprintf(out, "U+%04X %s\n", static_cast<unsigned>(c), Encode(page, c).c_str());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace plimsett::encodings

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gb18030_dump OUT\n");
    return 2;
  }
  return plimsett::encodings::Run(argv[1]);
}
