// Every vector path of the UTF-8 check against the byte-by-byte reference,
// and every path of the flat tables' conversions, the scalar walk too, on
// the real double-byte code pages against conversions byte by byte: the
// same stop, at the same offset, with the same length (the conversions:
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
#include <iterator>
#include <string>
#include <string_view>

#include "encodings/flat_code_page.h"
#include "encodings/utf8.h"
#include "encodings/utf8_vectors.h"
#include "tests/encodings/code_page_reference.h"

namespace {

using plimsett::encodings::ScanUtf8Reference;
using plimsett::encodings::Utf8Scan;
using plimsett::encodings::detail::Utf8Prefix;

struct Path {
  const char* name;
  Utf8Prefix prefix;
};

Path paths[2];

// Each path of the flat tables (the vector path, and the scalar walk that
// every build has) on a real double-byte code page, against conversions
// byte by byte on the same tables that share no code with them.
struct BlocksPath {
  const char* name;
  plimsett::encodings::detail::FromUtf8Blocks blocks;
  plimsett::encodings::detail::ToUtf8Blocks decodingBlocks;
  bool vectors;  // left out where the processor or build has none
};

BlocksPath blocksPaths[2];

struct RealCodePage {
  plimsett::encodings::reference::CodePageTables tables;
  plimsett::encodings::FlatCodePage flat;
};

std::vector<RealCodePage> realCodePages;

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

// The path's `convert(out)` against the reference's `expected` and
// `wrote`, given `room` bytes: the same bytes, or a refusal at the same
// offset.
template <typename Convert>
void CompareConversion(const char* name, const char* what, unsigned codePage,
                       const plimsett::encodings::Converted& expected, const std::string& wrote,
                       std::size_t room, Convert convert) {
  using plimsett::encodings::Converted;
  std::string got(room + 1, '\0');
  const Converted converted = convert(got.data());
  const bool refused = expected.refusedAt != plimsett::encodings::kNothingRefused;
  if (converted.refusedAt != expected.refusedAt ||
      (!refused &&
       (converted.written != expected.written || got.compare(0, wrote.size(), wrote) != 0))) {
    std::fprintf(stderr,
                 "%s %s, code page %u: refused at %zu, %zu bytes where the reference says %zu, "
                 "%zu (or other bytes)\n",
                 name, what, codePage, converted.refusedAt, converted.written, expected.refusedAt,
                 expected.written);
    std::abort();
  }
}

void CompareEncoding(const BlocksPath& path, const RealCodePage& page, std::string_view text) {
  std::string wrote;
  const auto expected = plimsett::encodings::reference::FromUtf8(page.tables, text, wrote);
  CompareConversion(path.name, "encoding", page.tables.number, expected, wrote, text.size(),
                    [&](char* out) { return page.flat.FromUtf8With(path.blocks, text, out); });
}

// The same for decoding, on the whole characters at the start of `bytes`.
void CompareDecoding(const BlocksPath& path, const RealCodePage& page, std::string_view bytes) {
  std::size_t whole = 0;
  while (whole < bytes.size()) {
    const std::size_t length = page.tables.lead[static_cast<std::uint8_t>(bytes[whole])] ? 2 : 1;
    if (whole + length > bytes.size()) break;
    whole += length;
  }
  bytes = bytes.substr(0, whole);
  std::string wrote;
  const auto expected = plimsett::encodings::reference::ToUtf8(page.tables, bytes, wrote);
  CompareConversion(
      path.name, "decoding", page.tables.number, expected, wrote, 3 * bytes.size(),
      [&](char* out) { return page.flat.ToUtf8With(path.decodingBlocks, bytes, out); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  paths[0] = {"AVX2", plimsett::encodings::detail::Avx2Utf8Prefix()};
  paths[1] = {"AVX-512", plimsett::encodings::detail::Avx512Utf8Prefix()};
  blocksPaths[0] = {"AVX-512", plimsett::encodings::detail::Avx512FromUtf8Blocks(),
                    plimsett::encodings::detail::Avx512ToUtf8Blocks(), true};
  blocksPaths[1] = {"scalar walk", nullptr, nullptr, false};
  std::fprintf(stderr, "utf8_paths: AVX-512 code pages %s\n",
               blocksPaths[0].blocks != nullptr ? "fuzzed against the reference"
                                                : "not fuzzed: this processor or build has none");
  for (const unsigned number : plimsett::encodings::reference::DoubleByteCodePages()) {
    RealCodePage& page = realCodePages.emplace_back();
    page.tables = plimsett::encodings::reference::ReadCodePage(number);
    page.flat = plimsett::encodings::reference::FlatOf(page.tables);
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
  // The code page by the first byte's top bits. Encoded: the well-formed
  // UTF-8 at the start (mostly refused soon), and what the input decodes
  // to in the code page up to where decoding stops, whose characters
  // mostly have a form.
  const RealCodePage& page = realCodePages[data[0] >> 6];
  const std::string_view wellFormed =
      std::string_view(text).substr(0, ScanUtf8Reference(text).valid);
  std::string decoded;
  plimsett::encodings::reference::ToUtf8(page.tables, text, decoded);
  for (const BlocksPath& path : blocksPaths) {
    if (path.vectors && path.blocks == nullptr) continue;
    CompareEncoding(path, page, wellFormed);
    CompareEncoding(path, page, decoded);
    CompareDecoding(path, page, text);
  }
  return 0;
}
