#include "encodings/utf8.h"

#include "encodings/utf8_vectors.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace plimsett::encodings {

namespace {

// What a first byte allows: the length of its sequence (0: it starts
// none) and the range of the second byte, which is where overlong forms,
// surrogates and values past U+10FFFF are ruled out. Later bytes are
// always 80 to BF.
struct Lead {
  std::uint8_t length;
  std::uint8_t secondLow;
  std::uint8_t secondHigh;
};

constexpr Lead LeadOf(std::uint8_t byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte < 0xC2) return {0, 0, 0};
  if (byte < 0xE0) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte < 0xF0) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte < 0xF4) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

constexpr std::array<Lead, 256> kLeads = [] {
  std::array<Lead, 256> leads{};
  for (unsigned byte = 0; byte < 256; ++byte) leads[byte] = LeadOf(static_cast<std::uint8_t>(byte));
  return leads;
}();

}  // namespace

Utf8Scan ScanUtf8Reference(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      i += i + 8 <= n && EightAscii(p + i) ? 8 : 1;
      continue;
    }
    const Lead lead = kLeads[p[i]];
    if (lead.length == 0) return {i, Utf8Scan::Stop::kInvalid, 1};
    const auto fits = [&](std::size_t k) {
      const std::uint8_t low = k == 1 ? lead.secondLow : 0x80;
      const std::uint8_t high = k == 1 ? lead.secondHigh : 0xBF;
      return static_cast<std::uint8_t>(p[i + k] - low) <= high - low;
    };
    if (i + lead.length > n) {
      // Cut off by the end: incomplete, if right as far as it goes.
      for (std::size_t k = 1; i + k < n; ++k) {
        if (!fits(k)) return {i, Utf8Scan::Stop::kInvalid, k};
      }
      return {i, Utf8Scan::Stop::kIncomplete, n - i};
    }
    if (!fits(1)) return {i, Utf8Scan::Stop::kInvalid, 1};
    if (lead.length > 2 && !fits(2)) return {i, Utf8Scan::Stop::kInvalid, 2};
    if (lead.length > 3 && !fits(3)) return {i, Utf8Scan::Stop::kInvalid, 3};
    i += lead.length;
  }
  return {n, Utf8Scan::Stop::kEnd, 0};
}

std::size_t CountUtf8CharactersReference(std::string_view utf8) {
  std::size_t characters = 0;
  for (const char byte : utf8) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return characters;
}

#if !defined(__wasm_simd128__)
std::size_t CountUtf8Characters(std::string_view utf8) {
  return CountUtf8CharactersReference(utf8);
}
#endif

Utf8Scan ScanUtf8(std::string_view text) {
  return detail::ScanUtf8With(detail::FastestUtf8Prefix(), text);
}

namespace detail {

Utf8Scan ScanUtf8With(Utf8Prefix prefix, std::string_view text) {
  const std::size_t whole =
      prefix != nullptr ? prefix(reinterpret_cast<const unsigned char*>(text.data()), text.size())
                        : 0;
  Utf8Scan scan = ScanUtf8Reference(text.substr(whole));
  scan.valid += whole;
  return scan;
}

#if !PLIMSETT_X86_VECTORS
Utf8Prefix Avx2Utf8Prefix() { return nullptr; }
Utf8Prefix Avx512Utf8Prefix() { return nullptr; }
#endif
#if !defined(__wasm_simd128__)
Utf8Prefix Simd128Utf8Prefix() { return nullptr; }
#endif

Utf8Prefix FastestUtf8Prefix() {
  // Chosen once: the processor does not change under a running program.
  static const Utf8Prefix prefix = [] {
    const Utf8Prefix avx512 = Avx512Utf8Prefix();
    if (avx512 != nullptr) return avx512;
    const Utf8Prefix avx2 = Avx2Utf8Prefix();
    return avx2 != nullptr ? avx2 : Simd128Utf8Prefix();
  }();
  return prefix;
}

}  // namespace detail

}  // namespace plimsett::encodings
