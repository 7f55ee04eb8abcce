#include "encodings/gb18030.h"

#include <cstring>

#include "encodings/ascii_runs.h"
#include "encodings/gb18030_tables.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

using gb18030::kBmpFourByteCount;
using gb18030::kSupplementaryFirst;

constexpr std::uint32_t kLastNumber = kSupplementaryFirst + 0x10FFFF - 0x10000;

std::uint32_t Utf8Entry(char32_t character) {
  char bytes[4] = {};
  const std::size_t count = EncodeUtf8(character, bytes);
  std::uint32_t entry = 0;
  std::memcpy(&entry, bytes, 3);
  return (entry & 0xFFFFFFu) | static_cast<std::uint32_t>(count) << 24;
}

// Writes the three bytes of `entry` to `o` and moves it on by its count.
void PutUtf8(std::uint32_t entry, char*& o) {
  std::memcpy(o, &entry, 3);
  o += entry >> 24;
}

// The four bytes of the four-byte code numbered `number`, in memory order.
std::uint32_t FourByteForm(std::uint32_t number) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(0x81 + number / 12600),
      static_cast<unsigned char>(0x30 + number / 1260 % 10),
      static_cast<unsigned char>(0x81 + number / 10 % 126),
      static_cast<unsigned char>(0x30 + number % 10),
  };
  std::uint32_t form;
  std::memcpy(&form, bytes, 4);
  return form;
}

bool IsTrail(unsigned byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
bool IsLead(unsigned byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsDigit(unsigned byte) { return byte >= 0x30 && byte <= 0x39; }

}  // namespace

const Gb18030& Gb18030::Get() {
  static const Gb18030 tables;
  return tables;
}

Gb18030::Gb18030() : pairs_(0x10000, 0), bmpFours_(kBmpFourByteCount, 0), forms_(0x10000, 0) {
  std::size_t index = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char16_t character = gb18030::kTwoByteCodes[index++];
      pairs_[lead << 8 | trail] = Utf8Entry(character);
      const unsigned char form[4] = {static_cast<unsigned char>(lead),
                                     static_cast<unsigned char>(trail)};
      std::memcpy(&forms_[character], form, 4);
    }
  }
  for (std::size_t r = 0; r < gb18030::kFourByteRangeCount; ++r) {
    const gb18030::FourByteRange& range = gb18030::kFourByteRanges[r];
    const std::uint32_t end = r + 1 < gb18030::kFourByteRangeCount
                                  ? gb18030::kFourByteRanges[r + 1].first
                                  : kBmpFourByteCount;
    for (std::uint32_t number = range.first; number < end; ++number) {
      const char16_t character = static_cast<char16_t>(range.character + (number - range.first));
      bmpFours_[number] = Utf8Entry(character);
      forms_[character] = FourByteForm(number);
    }
  }
}

std::size_t Gb18030::FromUtf8(std::string_view text, char* out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::uint32_t* const forms = forms_.data();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // The room of two bytes for each byte read holds the run's vectors.
      const std::size_t run = detail::CopyAsciiRun(p + i, n - i, o);
      i += run;
      o += run;
      continue;
    }
    std::uint32_t form;
    if (p[i] < 0xE0) {
      form = forms[(p[i] & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu)];
      i += 2;
    } else if (p[i] < 0xF0) {
      form = forms[(p[i] & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu)];
      i += 3;
    } else {
      const char32_t character = (p[i] & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 |
                                 (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
      form = FourByteForm(kSupplementaryFirst + (character - 0x10000));
      i += 4;
    }
    // Two bytes of UTF-8 or more were read, so four bytes of room are
    // there; a two-byte form's second byte is 40 or more, a four-byte
    // form's 30-39.
    std::memcpy(o, &form, 4);
    o += static_cast<unsigned char>(o[1]) >= 0x40 ? 2 : 4;
  }
  return static_cast<std::size_t>(o - out);
}

Gb18030::Decoded Gb18030::ToUtf8(std::string_view bytes, char* out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::uint32_t* const pairs = pairs_.data();
  char* o = out;
  std::size_t i = 0;
  const auto stop = [&](std::size_t refused) {
    return Decoded{i, static_cast<std::size_t>(o - out), refused};
  };
  while (i < n) {
    const unsigned b1 = p[i];
    if (b1 < 0x80) {
      // Room: MaxToUtf8 leaves at least a byte for each byte still to read.
      const std::size_t run = detail::CopyAsciiRun(p + i, n - i, o);
      i += run;
      o += run;
      continue;
    }
    if (!IsLead(b1)) return stop(1);
    if (i + 1 == n) return stop(0);
    const unsigned b2 = p[i + 1];
    if (IsTrail(b2)) {
      PutUtf8(pairs[b1 << 8 | b2], o);
      i += 2;
      continue;
    }
    if (!IsDigit(b2)) return stop(2);
    if (i + 2 == n) return stop(0);
    if (!IsLead(p[i + 2])) return stop(3);
    if (i + 3 == n) return stop(0);
    if (!IsDigit(p[i + 3])) return stop(4);
    const std::uint32_t number =
        ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (p[i + 2] - 0x81) * 10 + (p[i + 3] - 0x30);
    if (number < kBmpFourByteCount) {
      PutUtf8(bmpFours_[number], o);
    } else if (number >= kSupplementaryFirst && number <= kLastNumber) {
      o += EncodeUtf8(0x10000 + (number - kSupplementaryFirst), o);
    } else {
      return stop(4);
    }
    i += 4;
  }
  return stop(0);
}

}  // namespace plimsett::encodings
