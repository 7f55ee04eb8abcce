// The UTF-8 check against memcpy, measured in the same run: each path of
// this processor (the byte-by-byte reference, AVX2, AVX-512) on 64 MiB of
// ASCII and of mixed text (60% of the characters ASCII, 40% CJK), in
// chunks of 64 KiB as bytesettext reads them. Each repetition times memcpy
// of the same bytes right before the check; the median of the repetitions'
// ratios counts. Goal: at least half of memcpy's speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/utf8.h"
#include "encodings/utf8_vectors.h"

namespace {

using plimsett::encodings::EncodeUtf8;
using plimsett::encodings::detail::Utf8Prefix;

constexpr std::size_t kSize = 64u << 20;
constexpr std::size_t kChunk = 64u << 10;
constexpr int kRepetitions = 9;
constexpr double kGoal = 0.5;

std::string MakeText(bool mixed) {
  std::mt19937 random(65001);
  std::string text;
  text.reserve(kSize + 8);
  while (text.size() < kSize) {
    for (int k = 1 + static_cast<int>(random() % 9); k > 0; --k) {
      text += static_cast<char>("abcdefghij klmnopqrstuvwxyz,.\n"[random() % 30]);
    }
    if (!mixed) continue;
    for (int k = 1 + static_cast<int>(random() % 7); k > 0; --k) {
      char utf8[4];
      text.append(utf8,
                  EncodeUtf8(static_cast<char32_t>(0x4E00 + random() % (0x9FA6 - 0x4E00)), utf8));
    }
  }
  // Cut at the start of a character.
  std::size_t end = kSize;
  while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

template <typename Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  struct Path {
    const char* name;
    Utf8Prefix prefix;  // nullptr: the reference alone
    bool present;
  };
  const Path paths[] = {
      {"reference", nullptr, true},
      {"AVX2", plimsett::encodings::detail::Avx2Utf8Prefix(),
       plimsett::encodings::detail::Avx2Utf8Prefix() != nullptr},
      {"AVX-512", plimsett::encodings::detail::Avx512Utf8Prefix(),
       plimsett::encodings::detail::Avx512Utf8Prefix() != nullptr},
  };
  std::printf("UTF-8 check vs memcpy, 64 MiB in chunks of 64 KiB, median of %d paired runs\n",
              kRepetitions);
  std::printf("%-6s %-10s %10s %10s %7s %6s\n", "text", "path", "MB/s", "memcpy", "ratio", "goal");
  std::vector<char> copy(kSize + 64);
  std::memset(copy.data(), 1, copy.size());
  for (const bool mixed : {false, true}) {
    const std::string text = MakeText(mixed);
    for (const Path& path : paths) {
      if (!path.present) {
        std::printf("%-6s %-10s not on this processor\n", mixed ? "mixed" : "ASCII", path.name);
        continue;
      }
      std::vector<double> ratios, checks, copies;
      std::size_t valid = 0;
      for (int r = 0; r < kRepetitions; ++r) {
        const double copied = Seconds([&] {
          for (std::size_t at = 0; at < text.size(); at += kChunk) {
            std::memcpy(copy.data() + at, text.data() + at, std::min(kChunk, text.size() - at));
          }
        });
        const double checked = Seconds([&] {
          for (std::size_t at = 0; at < text.size(); at += kChunk) {
            valid += plimsett::encodings::detail::ScanUtf8With(
                         path.prefix, std::string_view(text).substr(at, kChunk))
                         .valid;
          }
        });
        copies.push_back(copied);
        checks.push_back(checked);
        ratios.push_back(copied / checked);
      }
      const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
      };
      const double ratio = median(ratios);
      std::printf("%-6s %-10s %10.0f %10.0f %6.2fx %5.2fx %s\n", mixed ? "mixed" : "ASCII",
                  path.name, static_cast<double>(text.size()) / median(checks) / 1e6,
                  static_cast<double>(text.size()) / median(copies) / 1e6, ratio, kGoal,
                  path.prefix == nullptr ? "(reference)"
                  : ratio >= kGoal       ? "met"
                                         : "MISSED");
      if (valid == 0) std::printf("(nothing valid?)\n");
    }
  }
  return 0;
}
