// The web page module's vector paths against the scalar ones, compiled for
// WebAssembly with SIMD as the module is and run under Node's WASI:
// - the window classifier of WebAssembly SIMD (ClassifyWindowPortable
//   there) against the classifier of 64-bit words, which every build tests
//   against a model of the window (tests/core/decode_window_test.cpp);
// - ScanUtf8, which takes the SIMD prefix there, against
//   ScanUtf8Reference, byte by byte, and CountUtf8Characters against its
//   reference;
// - PlainAsciiPrefix against PlainAsciiPrefixReference;
// - PlainPiecesAt against PlainPiecesAtWords, which every build tests
//   against a reading one piece at a time (tests/core/piece_faults_test.cpp);
// - a flat code page's conversions, which walk blocks of 64 bytes there,
//   against a character-by-character reading of the same tables.
// Inputs built for the cases that matter, then random ones of the bytes
// that mean something to each. Prints the first difference and exits 1.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "core/decode_window.h"
#include "core/plain_pieces.h"
#include "encodings/ascii_runs.h"
#include "encodings/flat_code_page.h"
#include "encodings/utf8.h"
#include "encodings/utf8_vectors.h"

namespace {

using plimsett::detail::kWindowReach;
using plimsett::detail::WindowMasks;
using Window = std::array<std::uint8_t, kWindowReach>;

bool Same(const WindowMasks& a, const WindowMasks& b) {
  return a.separators == b.separators && a.blanks == b.blanks && a.signs == b.signs &&
         a.minus == b.minus && a.wideSigns == b.wideSigns && a.digits == b.digits &&
         a.wideDigits == b.wideDigits && a.plain == b.plain;
}

int checked = 0;

bool Check(const Window& window, const char* what) {
  ++checked;
  const WindowMasks vector = plimsett::detail::ClassifyWindowPortable(window.data());
  const WindowMasks scalar = plimsett::detail::ClassifyWindowWords(window.data());
  if (Same(vector, scalar)) return true;
  std::printf("%s: the SIMD classifier differs from the scalar one on\n", what);
  for (const std::uint8_t b : window) std::printf(" %02X", b);
  std::printf(
      "\n  separators %016llx %016llx\n  blanks %016llx %016llx\n  digits %016llx %016llx\n",
      static_cast<unsigned long long>(vector.separators),
      static_cast<unsigned long long>(scalar.separators),
      static_cast<unsigned long long>(vector.blanks),
      static_cast<unsigned long long>(scalar.blanks),
      static_cast<unsigned long long>(vector.digits),
      static_cast<unsigned long long>(scalar.digits));
  return false;
}

// The bytes that mean something to a classifier (each edge of each range
// and a byte beside it), and some that do not.
constexpr std::uint8_t kAlphabet[] = {
    ',',  '0',  '5',  '9',  '/',  ':',  ' ',  '\t', '\r', '\n', '\v', '\f',
    0x08, 0x0E, '+',  '-',  'x',  0xA3, 0xA1, 0xA2, 0xA4, 0xB0, 0xB9, 0xAF,
    0xBA, 0xAB, 0xAC, 0xAD, 0xAE, 0xEE, 0x81, 0x80, 0x7F, 0xFF, 0x00,
};

bool CheckUtf8(const std::string& text, const char* what) {
  ++checked;
  const std::size_t counted = plimsett::encodings::CountUtf8Characters(text);
  const std::size_t countedByByte = plimsett::encodings::CountUtf8CharactersReference(text);
  if (counted != countedByByte) {
    std::printf("%s: CountUtf8Characters %zu, the reference %zu, on %zu bytes\n", what, counted,
                countedByByte, text.size());
    return false;
  }
  using plimsett::encodings::Utf8Scan;
  const Utf8Scan vector = plimsett::encodings::ScanUtf8(text);
  const Utf8Scan scalar = plimsett::encodings::ScanUtf8Reference(text);
  if (vector.valid == scalar.valid && vector.stop == scalar.stop && vector.length == scalar.length)
    return true;
  std::printf(
      "%s: ScanUtf8 differs from ScanUtf8Reference (valid %zu %zu, stop %d %d, length %zu %zu) "
      "on\n",
      what, vector.valid, scalar.valid, static_cast<int>(vector.stop),
      static_cast<int>(scalar.stop), vector.length, scalar.length);
  for (const char c : text) std::printf(" %02X", static_cast<unsigned char>(c));
  std::printf("\n");
  return false;
}

// Each edge of what a lead byte allows after it, and bytes beside them.
constexpr unsigned char kUtf8Alphabet[] = {
    'a',  0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
    0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFF,
};

bool Utf8Cases() {
  // Well-formed text of every length of sequence, over several blocks of
  // 64 bytes, with each byte changed to each byte of the alphabet in turn,
  // and cut at every length.
  const std::string good =
      "ab\xC2\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF";
  std::string text;
  while (text.size() < 300) text += good;
  if (!CheckUtf8(text, "well-formed text")) return false;
  // The vectors take all of it but the bytes that fill no block, so that a
  // path that stops early (and leaves the rest to the reference) is seen.
  const auto prefix = plimsett::encodings::detail::FastestUtf8Prefix();
  for (std::size_t length = 64; length <= text.size(); ++length) {
    const std::size_t whole =
        prefix == nullptr ? 0 : prefix(reinterpret_cast<const unsigned char*>(text.data()), length);
    if (whole + 64 + 3 < length) {
      std::printf("the SIMD path took %zu of %zu well-formed bytes\n", whole, length);
      return false;
    }
  }
  for (std::size_t at = 0; at < 200; ++at) {
    for (const unsigned char other : kUtf8Alphabet) {
      std::string changed = text;
      changed[at] = static_cast<char>(other);
      if (!CheckUtf8(changed, "one byte changed")) return false;
    }
  }
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    if (!CheckUtf8(text.substr(0, cut), "cut off")) return false;
  }
  // Random text: mostly well formed sequences with a wrong byte here and
  // there, and all random bytes of the alphabet.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 100000; ++round) {
    std::string random;
    const std::size_t length = rng() % 400;
    const bool noise = round % 2 == 0;
    while (random.size() < length) {
      if (noise || rng() % 50 == 0) {
        random += static_cast<char>(kUtf8Alphabet[rng() % std::size(kUtf8Alphabet)]);
      } else {
        random += good.substr(0, 2 + rng() % (good.size() - 2));
      }
    }
    if (!CheckUtf8(random, "random text")) return false;
  }
  return true;
}

void PrintBytes(std::string_view bytes) {
  for (const char c : bytes) std::printf(" %02X", static_cast<unsigned char>(c));
  std::printf("\n");
}

bool CheckPlain(std::string_view text, const char* what) {
  ++checked;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t vector = plimsett::encodings::detail::PlainAsciiPrefix(p, text.size());
  const std::size_t scalar = plimsett::encodings::detail::PlainAsciiPrefixReference(p, text.size());
  if (vector == scalar) return true;
  std::printf("%s: PlainAsciiPrefix %zu, the reference %zu, on", what, vector, scalar);
  PrintBytes(text);
  return false;
}

bool PlainCases() {
  // Plain ASCII of every length up to several vectors, with each byte
  // changed in turn to each byte that ends it or does not.
  constexpr unsigned char kEdges[] = {0x00, 0x01, ',', 0x7F, 0x80, 0xC2, 0xFF};
  std::string text;
  for (std::size_t length = 0; length <= 200; ++length) {
    text.assign(length, '7');
    if (!CheckPlain(text, "plain ASCII")) return false;
    for (std::size_t at = 0; at < length; ++at) {
      for (const unsigned char edge : kEdges) {
        std::string changed = text;
        changed[at] = static_cast<char>(edge);
        if (!CheckPlain(changed, "one byte changed")) return false;
      }
    }
  }
  std::mt19937 rng(936);
  for (int round = 0; round < 100000; ++round) {
    std::string random(rng() % 300, ',');
    for (char& c : random) {
      c = static_cast<char>(rng() % 500 == 0 ? kEdges[rng() % std::size(kEdges)]
                                             : '0' + rng() % 10);
    }
    if (!CheckPlain(random, "random text")) return false;
  }
  return true;
}

bool CheckPieces(std::string_view window, const char* what) {
  ++checked;
  const auto* p = reinterpret_cast<const std::uint8_t*>(window.data());
  const std::size_t vector = plimsett::detail::PlainPiecesAt(p);
  const std::size_t words = plimsett::detail::PlainPiecesAtWords(p);
  if (vector == words) return true;
  std::printf("%s: PlainPiecesAt %zu, in words %zu, on", what, vector, words);
  PrintBytes(window);
  return false;
}

bool PlainPiecesCases() {
  // Windows of the encoder's pieces with every digit and separator edge
  // (and bytes beside them) at every place, then random ones.
  constexpr unsigned char kEdges[] = {'0', '1', '2', '3', '5',  '6', '9',
                                      ',', '/', ':', ' ', 0x00, 0xB0};
  std::string plain;
  while (plain.size() < plimsett::detail::kPlainPiecesWindow) plain += "255,97,1,20,199,";
  plain.resize(plimsett::detail::kPlainPiecesWindow);
  for (std::size_t at = 0; at < plain.size(); ++at) {
    for (const unsigned char edge : kEdges) {
      std::string changed = plain;
      changed[at] = static_cast<char>(edge);
      if (!CheckPieces(changed, "one byte changed")) return false;
    }
  }
  std::mt19937 rng(255);
  for (int round = 0; round < 200000; ++round) {
    std::string window(plimsett::detail::kPlainPiecesWindow, ',');
    for (char& c : window) {
      const auto r = rng() % 16;
      c = static_cast<char>(r < 4    ? ','
                            : r < 15 ? '0' + rng() % 10
                                     : kEdges[rng() % std::size(kEdges)]);
    }
    if (!CheckPieces(window, "random window")) return false;
  }
  return true;
}

// A double-byte code page as the module's tables hold one: ASCII as it is,
// lead bytes in two ranges (81-9F and E0-FC), a character for every lead
// byte and second byte from 40 to FC but 7F, single-byte characters A0-DF
// and FD (beside the lead bytes, so that a range taken one too wide shows),
// and 80, FE, FF nothing.
plimsett::encodings::FlatCodePage MakeCodePage() {
  plimsett::encodings::FlatCodePage page;
  const auto add = [&](std::uint16_t code, char16_t character) {
    page.SetCharacter(code, character);
    page.SetForm(character, code);
  };
  for (char16_t c = 0; c < 0x80; ++c) add(c, c);
  for (unsigned b = 0xA0; b <= 0xDF; ++b) {
    add(static_cast<std::uint16_t>(b), static_cast<char16_t>(0xFF60 + b - 0xA0));
  }
  add(0xFD, 0xF8F0);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    page.SetLeadByte(static_cast<std::uint8_t>(lead));
    for (unsigned second = 0x40; second <= 0xFC; ++second) {
      if (second == 0x7F) continue;
      add(static_cast<std::uint16_t>(lead << 8 | second),
          static_cast<char16_t>(0x3000 + (lead - 0x81) * 0xC0 + (second - 0x40)));
    }
  }
  return page;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code page's bytes to UTF-8 a character at a time: the UTF-8, or
// where the first character that is none begins.
struct Reading {
  std::string utf8;
  std::size_t refusedAt = plimsett::encodings::kNothingRefused;
};

Reading ReadBytes(const plimsett::encodings::FlatCodePage& page, std::string_view bytes) {
  Reading reading;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool lead = page.IsLeadByte(b) && i + 1 < bytes.size();
    const char16_t c = page.CharacterOf(
        static_cast<std::uint16_t>(lead ? b << 8 | static_cast<unsigned char>(bytes[i + 1]) : b));
    if (c == plimsett::encodings::FlatCodePage::kNoCharacter) {
      reading.refusedAt = i;
      return reading;
    }
    AppendUtf8(reading.utf8, c);
    i += lead ? 2 : 1;
  }
  return reading;
}

// The same the other way: the code page's bytes of each character.
Reading ReadUtf8(const plimsett::encodings::FlatCodePage& page, std::string_view text) {
  Reading reading;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    char16_t c = length == 1 ? b : b & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k)
      c = static_cast<char16_t>(c << 6 | (text[i + k] & 0x3F));
    const std::uint16_t code = page.FormOf(c);
    if (code == plimsett::encodings::FlatCodePage::kNoForm) {
      reading.refusedAt = i;
      return reading;
    }
    if (code > 0xFF) reading.utf8 += static_cast<char>(code >> 8);
    reading.utf8 += static_cast<char>(code);
    i += length;
  }
  return reading;
}

bool Same(const Reading& expected, const plimsett::encodings::Converted& converted,
          const char* out) {
  if (converted.refusedAt != expected.refusedAt) return false;
  return converted.refusedAt != plimsett::encodings::kNothingRefused ||
         std::string_view(out, converted.written) == expected.utf8;
}

// Converts `bytes` both ways where each way takes them: the bytes to UTF-8
// where they end on a whole character, and the UTF-8 made of them back.
bool CheckCodePage(const plimsett::encodings::FlatCodePage& page, std::string_view bytes,
                   const char* what) {
  ++checked;
  std::size_t leads = 0;
  while (leads < bytes.size() &&
         page.IsLeadByte(static_cast<unsigned char>(bytes[bytes.size() - 1 - leads]))) {
    ++leads;
  }
  if (leads % 2 == 1) return true;  // a lead byte waiting for its second byte
  std::string out(3 * bytes.size() + 16, '\0');
  const Reading expected = ReadBytes(page, bytes);
  if (!Same(expected, page.ToUtf8(bytes, out.data()), out.data())) {
    std::printf("%s: ToUtf8 differs from the reading byte by byte on", what);
    PrintBytes(bytes);
    return false;
  }
  if (expected.refusedAt != plimsett::encodings::kNothingRefused) return true;
  const Reading back = ReadUtf8(page, expected.utf8);
  if (!Same(back, page.FromUtf8(expected.utf8, out.data()), out.data())) {
    std::printf("%s: FromUtf8 differs from the reading character by character on", what);
    PrintBytes(expected.utf8);
    return false;
  }
  return true;
}

bool CodePageCases() {
  const plimsett::encodings::FlatCodePage page = MakeCodePage();
  // Runs of ASCII, double-byte characters (one of them 81 40, a second
  // byte that is ASCII) and single high bytes, over several blocks, with
  // each byte changed to each byte of the alphabet in turn, and cut at
  // every length.
  const std::string unit =
      "abc \x81\x40\x88\xA0\xE0\xFC\xA1\xDF"
      "12345\x9F\x7E\xB0\xFCz";
  std::string text;
  while (text.size() < 300) text += unit;
  constexpr unsigned char kBytes[] = {0x00, 'a',  0x40, 0x7E, 0x7F, 0x80, 0x81, 0x9F,
                                      0xA0, 0xA1, 0xDF, 0xE0, 0xFC, 0xFD, 0xFE, 0xFF};
  for (std::size_t at = 0; at < 200; ++at) {
    for (const unsigned char other : kBytes) {
      std::string changed = text;
      changed[at] = static_cast<char>(other);
      if (!CheckCodePage(page, changed, "one byte changed")) return false;
    }
  }
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    if (!CheckCodePage(page, std::string_view(text).substr(0, cut), "cut off")) return false;
  }
  std::mt19937 rng(932);
  for (int round = 0; round < 50000; ++round) {
    std::string random;
    const std::size_t length = rng() % 400;
    const unsigned asciiShare = rng() % 5;
    while (random.size() < length) {
      if (rng() % 4 < asciiShare) {
        random += static_cast<char>('a' + rng() % 26);
      } else if (rng() % 200 == 0) {
        random += static_cast<char>(kBytes[rng() % std::size(kBytes)]);
      } else {
        random += static_cast<char>(0x81 + rng() % 0x1F);
        random += static_cast<char>(0x40 + rng() % 0x3F);
      }
    }
    if (!CheckCodePage(page, random, "random text")) return false;
  }
  return true;
}

}  // namespace

int main() {
  if (!Utf8Cases() || !PlainCases() || !PlainPiecesCases() || !CodePageCases()) return 1;
  // Each meaningful byte, and each pair of them, at every position of a
  // window of digits and commas (the encoder's) and of a window of lead
  // bytes.
  for (const std::uint8_t fill : {std::uint8_t{'1'}, std::uint8_t{','}, std::uint8_t{0x81}}) {
    for (std::size_t at = 0; at + 1 < kWindowReach; ++at) {
      for (const std::uint8_t first : kAlphabet) {
        for (const std::uint8_t second : kAlphabet) {
          Window window;
          window.fill(fill);
          window[at] = first;
          window[at + 1] = second;
          if (!Check(window, "a pair at one position")) return 1;
        }
      }
    }
  }
  // Random windows, from all high bytes to none.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 200000; ++round) {
    Window window;
    const auto highShare = rng() % 5;
    for (std::uint8_t& b : window) {
      do {
        b = kAlphabet[rng() % std::size(kAlphabet)];
      } while ((b >= 0x81 && b != 0xFF) != (rng() % 4 < highShare));
    }
    if (!Check(window, "a random window")) return 1;
  }
  std::printf("%d cases: the SIMD paths agree with the scalar ones\n", checked);
  return 0;
}
