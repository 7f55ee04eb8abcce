// The window classifiers, each on its own, against a model that walks the
// window character by character. The decoder uses only one classifier on a
// given machine; here both are held to the same masks.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "core/decode_window.h"
#include "core/text_rules.h"

namespace plimsett::detail {
namespace {

using Window = std::array<std::uint8_t, kWindowReach>;

// What every mask means, spelled out one character at a time.
WindowMasks Model(const Window& window) {
  WindowMasks m;
  for (unsigned i = 0; i < kWindow;) {
    const std::uint8_t b = window[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (!IsLeadByte(b)) {
      if (b == ',') m.separators |= bit;
      if (IsBlank(b)) m.blanks |= bit;
      if (IsDigit(b)) m.digits |= bit;
      if (b == '+' || b == '-') m.signs |= bit;
      if (b == '-') m.minus |= bit;
      i += 1;
      continue;
    }
    // A character that begins at the last byte has its second byte beyond
    // the window, where only the first byte's bit can be set.
    const std::uint64_t bothBytes = bit | (i + 1 < kWindow ? bit << 1 : 0);
    const std::uint8_t folded = FoldedByte(b, window[i + 1]);
    if (folded == ' ') m.blanks |= bothBytes;
    if (IsDigit(folded)) {
      m.digits |= bothBytes;
      m.wideDigits |= bit;
    }
    if (folded == '+' || folded == '-') {
      m.signs |= bit;
      m.wideSigns |= bit;
    }
    if (folded == '-') m.minus |= bit;
    i += 2;
  }
  m.plain = (m.separators | m.digits) == ~std::uint64_t{0} && m.wideDigits == 0;
  return m;
}

void ExpectSameMasks(const WindowMasks& actual, const WindowMasks& expected) {
  EXPECT_EQ(actual.separators, expected.separators);
  EXPECT_EQ(actual.blanks, expected.blanks);
  EXPECT_EQ(actual.signs, expected.signs);
  EXPECT_EQ(actual.minus, expected.minus);
  EXPECT_EQ(actual.wideSigns, expected.wideSigns);
  EXPECT_EQ(actual.digits, expected.digits);
  EXPECT_EQ(actual.wideDigits, expected.wideDigits);
  EXPECT_EQ(actual.plain, expected.plain);
}

void ExpectClassifiedAsModelled(const Window& window) {
  SCOPED_TRACE(::testing::PrintToString(window));
  const WindowMasks expected = Model(window);
  ExpectSameMasks(ClassifyWindowWords(window.data()), expected);
  ExpectSameMasks(ClassifyWindowPortable(window.data()), expected);
  if (const WindowClassifier avx2 = Avx2WindowClassifier()) {
    ExpectSameMasks(avx2(window.data()), expected);
  }
  ExpectSameMasks(FastestWindowClassifier()(window.data()), expected);
}

// The bytes that mean something to a classifier, and some that do not.
constexpr std::uint8_t kAlphabet[] = {
    ',',  '0',  '5',  '9',  ' ',  '\t', '\r', '\n', '\v', '\f', '+',  '-',  'x',  '/',  ':',  0x08,
    0x0E, 0xA3, 0xA1, 0xB0, 0xB9, 0xBA, 0xAF, 0xAB, 0xAC, 0xAD, 0xEE, 0x81, 0x80, 0xFF, 0xA2, 0xA4,
};

TEST(DecodeWindow, RandomWindowsOfMeaningfulBytes) {
  std::mt19937 rng(20261212);
  Window window;
  for (int round = 0; round < 20000; ++round) {
    // From all high bytes to none: runs of lead bytes of every length.
    const auto highShare = static_cast<unsigned>(rng() % 5);
    for (std::uint8_t& b : window) {
      do {
        b = kAlphabet[rng() % std::size(kAlphabet)];
      } while (IsLeadByte(b) != (rng() % 4 < highShare));
    }
    ExpectClassifiedAsModelled(window);
    if (::testing::Test::HasFailure()) return;
  }
}

// Digits and commas only: the windows the encoder writes, and with one byte
// changed at each position, the windows that are not quite plain.
TEST(DecodeWindow, PlainWindowsAndOneByteOff) {
  Window window;
  for (std::size_t i = 0; i < window.size(); ++i) {
    window[i] = static_cast<std::uint8_t>(i % 4 == 3 ? ',' : '1' + i % 9);
  }
  ExpectClassifiedAsModelled(window);
  for (std::size_t at = 0; at < window.size(); ++at) {
    for (const std::uint8_t other : {' ', '-', 'x', '\xA3', '\xB0', '\xFF'}) {
      Window changed = window;
      changed[at] = other;
      ExpectClassifiedAsModelled(changed);
    }
  }
}

// A full-width digit, sign or space starting at every position, after runs
// of lead bytes of either parity, including one cut by the window's end.
TEST(DecodeWindow, WideCharactersAtEveryPosition) {
  constexpr std::array<std::uint8_t, 2> kWide[] = {{0xA3, 0xB0}, {0xA3, 0xB9}, {0xA3, 0xAB},
                                                   {0xA3, 0xAD}, {0xA1, 0xA1}, {0xA3, 0xAC}};
  for (const auto& wide : kWide) {
    for (std::size_t at = 0; at + 1 < kWindowReach; ++at) {
      for (const std::uint8_t before : {'7', '\x81'}) {
        Window window;
        window.fill(before);
        window[at] = wide[0];
        window[at + 1] = wide[1];
        ExpectClassifiedAsModelled(window);
      }
    }
  }
}

// The AVX-512 writer of plain windows against the pieces spelled out: the
// bytes of every piece that ends in the window where each has one to three
// digits and a value from 1 to 255, else nothing written and nullptr.
TEST(DecodeWindow, PlainWriterReadsWhatItMayAndLeavesTheRest) {
  const PlainWindowWriter write = Avx512PlainWindowWriter();
  if (write == nullptr) GTEST_SKIP() << "not run: this processor or build has no AVX-512 VBMI2";
  std::mt19937 random(255);
  for (int round = 0; round < 20000; ++round) {
    Window window;
    std::uint64_t separators = 0;
    // Mostly the written form; now and then an empty piece, a 0, a long
    // or a large number.
    const unsigned longest = round % 4 == 0 ? 5 : 3;
    for (std::size_t i = 0; i < window.size();) {
      const auto digits =
          static_cast<unsigned>(round % 5 == 0 ? random() % (longest + 1) : 1 + random() % longest);
      for (unsigned d = 0; d < digits && i < window.size(); ++d, ++i) {
        window[i] = static_cast<std::uint8_t>(
            '0' + (round % 3 == 0 || d > 0 ? random() % 10 : 1 + random() % 9));
      }
      if (i < window.size()) {
        if (i < kWindow) separators |= std::uint64_t{1} << i;
        window[i++] = ',';
      }
    }
    std::string expected;
    bool readable = true;
    unsigned value = 0;
    unsigned length = 0;
    for (std::size_t i = 0; i < kWindow; ++i) {
      if (window[i] != ',') {
        value = value * 10 + (window[i] - '0');
        ++length;
        continue;
      }
      readable = readable && length >= 1 && length <= 3 && value >= 1 && value <= 255;
      expected += static_cast<char>(value);
      value = length = 0;
    }
    char out[kWindow + 8];
    std::fill(std::begin(out), std::end(out), '\x5A');
    const char* end = write(out, window.data(), separators);
    if (!readable) {
      EXPECT_EQ(end, nullptr) << "round " << round;
      EXPECT_EQ(out[0], '\x5A') << "round " << round;
      continue;
    }
    ASSERT_NE(end, nullptr) << "round " << round;
    EXPECT_EQ(std::string(static_cast<const char*>(out), end), expected) << "round " << round;
    EXPECT_EQ(*end, '\x5A') << "round " << round;
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
TEST(DecodeWindow, OffersTheAvx512PlainWriterWhereTheProcessorHasIt) {
  __builtin_cpu_init();
  EXPECT_EQ(Avx512PlainWindowWriter() != nullptr, __builtin_cpu_supports("avx512bw") &&
                                                      __builtin_cpu_supports("avx512vbmi2") &&
                                                      __builtin_cpu_supports("avx512vbmi"));
}

// Without this the tests above would pass with the AVX2 classifier never run.
TEST(DecodeWindow, OffersTheAvx2ClassifierWhereTheProcessorHasIt) {
  __builtin_cpu_init();
  EXPECT_EQ(Avx2WindowClassifier() != nullptr, __builtin_cpu_supports("avx2") != 0);
}
#endif

}  // namespace
}  // namespace plimsett::detail
