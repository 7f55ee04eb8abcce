// Every vector path of the UTF-8 check against the byte-by-byte reference,
// and of the flat tables' conversions against their scalar walk:
// the same stop, at the same offset, with the same length (the conversions:
// the same bytes, or a refusal at the same offset). The first byte
// places the input at an offset of 0 to 63 after ASCII, so that its
// sequences fall on every side of the 64-byte blocks; the input is also cut
// a few bytes before and after each of its first block boundaries and
// scanned again. A path this processor does not have is named at the start
// and left out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "encodings/flat_code_page.h"
#include "encodings/utf8.h"
#include "encodings/utf8_vectors.h"

namespace {

using plimsett::encodings::ScanUtf8Reference;
using plimsett::encodings::Utf8Scan;
using plimsett::encodings::detail::Utf8Prefix;

struct Path {
  const char* name;
  Utf8Prefix prefix;
};

Path paths[2];

// The vector paths of the flat tables' encoding, against their scalar walk,
// on what the reference finds well formed of each input.
struct BlocksPath {
  const char* name;
  plimsett::encodings::detail::FromUtf8Blocks blocks;
  plimsett::encodings::detail::ToUtf8Blocks decodingBlocks;
};

BlocksPath blocksPaths[1];

// ASCII as it is, U+4E00 to U+5DFF as two bytes each (lead bytes 81 to
// 90, any second byte), U+20AC as one byte (80), U+00A0 as A0, and back;
// everything else has no form and no code.
const plimsett::encodings::FlatCodePage& CjkCodePage() {
  static const plimsett::encodings::FlatCodePage page = [] {
    plimsett::encodings::FlatCodePage flat;
    const auto both = [&](char16_t c, std::uint16_t code) {
      flat.SetForm(c, code);
      flat.SetCharacter(code, c);
    };
    for (char16_t c = 0; c < 0x80; ++c) both(c, c);
    for (unsigned lead = 0x81; lead <= 0x90; ++lead)
      flat.SetLeadByte(static_cast<std::uint8_t>(lead));
    for (char16_t c = 0x4E00; c < 0x5E00; ++c) {
      const unsigned n = c - 0x4E00u;
      both(c, static_cast<std::uint16_t>((0x81 + n / 256) << 8 | (n % 256)));
    }
    both(0x20AC, 0x80);
    both(0xA0, 0xA0);
    return flat;
  }();
  return page;
}

void Compare(const Path& path, std::string_view text) {
  const Utf8Scan expected = ScanUtf8Reference(text);
  const Utf8Scan got = plimsett::encodings::detail::ScanUtf8With(path.prefix, text);
  if (got.valid != expected.valid || got.stop != expected.stop || got.length != expected.length) {
    std::fprintf(stderr,
                 "%s: valid %zu, stop %d, length %zu where the reference says %zu, %d, %zu "
                 "(%zu bytes)\n",
                 path.name, got.valid, static_cast<int>(got.stop), got.length, expected.valid,
                 static_cast<int>(expected.stop), expected.length, text.size());
    std::abort();
  }
}

// The vector path `convert(blocks, out)` against the scalar walk
// `convert(nullptr, out)`, given `room` bytes: the same bytes, or a refusal
// at the same offset.
template <typename Blocks, typename Convert>
void CompareConversion(const char* name, const char* what, Blocks blocks, std::size_t room,
                       Convert convert) {
  using plimsett::encodings::Converted;
  std::string expected(room + 1, '\0');
  std::string got(room + 1, '\0');
  const Converted scalar = convert(Blocks{nullptr}, expected.data());
  const Converted vectors = convert(blocks, got.data());
  const bool refused = scalar.refusedAt != plimsett::encodings::kNothingRefused;
  if (vectors.refusedAt != scalar.refusedAt ||
      (!refused && (vectors.written != scalar.written ||
                    got.compare(0, scalar.written, expected, 0, scalar.written) != 0))) {
    std::fprintf(stderr, "%s %s: refused at %zu, %zu bytes where the scalar walk says %zu, %zu\n",
                 name, what, vectors.refusedAt, vectors.written, scalar.refusedAt, scalar.written);
    std::abort();
  }
}

void CompareEncoding(const BlocksPath& path, std::string_view text) {
  CompareConversion(path.name, "encoding", path.blocks, text.size(), [&](auto blocks, char* out) {
    return CjkCodePage().FromUtf8With(blocks, text, out);
  });
}

// The same for decoding, on the whole characters at the start of `bytes`.
void CompareDecoding(const BlocksPath& path, std::string_view bytes) {
  const plimsett::encodings::FlatCodePage& page = CjkCodePage();
  std::size_t whole = 0;
  while (whole < bytes.size()) {
    const std::size_t length = page.IsLeadByte(static_cast<std::uint8_t>(bytes[whole])) ? 2 : 1;
    if (whole + length > bytes.size()) break;
    whole += length;
  }
  bytes = bytes.substr(0, whole);
  CompareConversion(path.name, "decoding", path.decodingBlocks, 3 * bytes.size(),
                    [&](auto blocks, char* out) { return page.ToUtf8With(blocks, bytes, out); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  paths[0] = {"AVX2", plimsett::encodings::detail::Avx2Utf8Prefix()};
  paths[1] = {"AVX-512", plimsett::encodings::detail::Avx512Utf8Prefix()};
  blocksPaths[0] = {"AVX-512", plimsett::encodings::detail::Avx512FromUtf8Blocks(),
                    plimsett::encodings::detail::Avx512ToUtf8Blocks()};
  for (const BlocksPath& path : blocksPaths) {
    std::fprintf(stderr, "utf8_paths: %s code pages %s\n", path.name,
                 path.blocks != nullptr ? "fuzzed against the scalar walk"
                                        : "not fuzzed: this processor or build has none");
  }
  for (const Path& path : paths) {
    std::fprintf(stderr, "utf8_paths: %s %s\n", path.name,
                 path.prefix != nullptr ? "fuzzed against the reference"
                                        : "not fuzzed: this processor or build has none");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(data[0] % 64, 'a');
  text.append(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const Path& path : paths) {
    if (path.prefix == nullptr) continue;
    Compare(path, text);
    for (std::size_t boundary = 64; boundary <= 256 && boundary < text.size() + 4; boundary += 64) {
      for (std::size_t cut = boundary - 4; cut <= boundary + 4 && cut < text.size(); ++cut) {
        Compare(path, std::string_view(text).substr(0, cut));
      }
    }
  }
  const std::string_view wellFormed =
      std::string_view(text).substr(0, ScanUtf8Reference(text).valid);
  for (const BlocksPath& path : blocksPaths) {
    if (path.blocks != nullptr) CompareEncoding(path, wellFormed);
    if (path.decodingBlocks != nullptr) CompareDecoding(path, text);
  }
  return 0;
}
