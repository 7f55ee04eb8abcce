#include "cli/utf8.h"

#include <cstdint>
#include <cstring>

namespace plimsett::cli {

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

bool EightAscii(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

Utf8Scan ScanUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n && EightAscii(p + i)) i += 8;
    if (i == n) break;
    const Lead lead = LeadOf(p[i]);
    if (lead.length == 1) {
      ++i;
      continue;
    }
    if (lead.length == 0) return {i, Utf8Scan::Stop::kInvalid, 1};
    for (std::size_t k = 1; k < lead.length; ++k) {
      if (i + k == n) return {i, Utf8Scan::Stop::kIncomplete, n - i};
      const std::uint8_t low = k == 1 ? lead.secondLow : 0x80;
      const std::uint8_t high = k == 1 ? lead.secondHigh : 0xBF;
      if (p[i + k] < low || p[i + k] > high) return {i, Utf8Scan::Stop::kInvalid, k};
    }
    i += lead.length;
  }
  return {n, Utf8Scan::Stop::kEnd, 0};
}

std::size_t Utf8Length(unsigned char first) { return LeadOf(first).length; }

}  // namespace plimsett::cli
