// The web page module's vector paths against the scalar ones, compiled for
// WebAssembly with SIMD as the module is and run under Node's WASI: the
// window classifier of WebAssembly SIMD (ClassifyWindowPortable there)
// against the classifier of 64-bit words, which every build tests against
// a model of the window (tests/core/decode_window_test.cpp). Windows built
// for the cases that matter, then random windows of the bytes that mean
// something to a classifier. Prints the first difference and exits 1.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>

#include "core/decode_window.h"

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

}  // namespace

int main() {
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
  std::printf("%d windows: the SIMD classifier agrees with the scalar one\n", checked);
  return 0;
}
