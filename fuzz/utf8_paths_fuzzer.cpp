// Every vector path of the UTF-8 check against the byte-by-byte reference:
// the same stop, at the same offset, with the same length. The first byte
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  paths[0] = {"AVX2", plimsett::encodings::detail::Avx2Utf8Prefix()};
  paths[1] = {"AVX-512", plimsett::encodings::detail::Avx512Utf8Prefix()};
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
  return 0;
}
