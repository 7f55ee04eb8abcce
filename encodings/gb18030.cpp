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

Gb18030::Gb18030()
    : bmpFours_(kBmpFourByteCount, 0),
      forms_(0x10000, 0),
      supplementaryForms_(12600),
      fourByteBlocks_(detail::Avx512FourByteBlocks()),
      supplementaryBlocks_(detail::Avx512SupplementaryForms()) {
  for (std::uint32_t r = 0; r < 12600; ++r)
    supplementaryForms_[r] = FourByteForm(kSupplementaryFirst + r);
  for (char16_t c = 0; c < 0x80; ++c) {
    flat_.SetCharacter(c, c);
    flat_.SetForm(c, c);
  }
  // The flat tables refuse 80 and FF, as nothing is set for them.
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    flat_.SetLeadByte(static_cast<std::uint8_t>(lead));
  std::size_t index = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char16_t character = gb18030::kTwoByteCodes[index++];
      const unsigned char form[4] = {static_cast<unsigned char>(lead),
                                     static_cast<unsigned char>(trail)};
      std::memcpy(&forms_[character], form, 4);
      flat_.SetForm(character, static_cast<std::uint16_t>(lead << 8 | trail));
      flat_.SetCharacter(static_cast<std::uint16_t>(lead << 8 | trail), character);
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
  return FromUtf8With(supplementaryBlocks_, text, out);
}

std::size_t Gb18030::FromUtf8With(detail::FourByteBlocks blocks, std::string_view text,
                                  char* out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  char* o = out;
  std::size_t i = 0;
  while (i < n) {
    // The flat tables refuse the first character that has a four-byte
    // code; what they wrote before it stands. Such characters come in runs
    // (Latin letters, emoji, rare ideographs), so the next are taken here
    // one by one up to the next ASCII.
    const Converted converted = flat_.FromUtf8(text.substr(i), o);
    o += converted.written;
    if (converted.refusedAt == kNothingRefused) break;
    i += converted.refusedAt;
    i += FormsUpToAscii(blocks, p + i, n - i, o);
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t Gb18030::FormsUpToAscii(detail::FourByteBlocks blocks, const unsigned char* p,
                                    std::size_t n, char*& out) const {
  const std::uint32_t* const forms = forms_.data();
  const std::uint32_t* const supplementary = supplementaryForms_.data();
  char* o = out;  // not through the reference, which every store might change
  std::size_t i = 0;
  // The vectors take what they can; a block they leave goes one by one,
  // and they take over after it.
  std::size_t blockEnd = 0;
  while (i < n && p[i] >= 0x80) {
    if (i >= blockEnd && blocks != nullptr && p[i] >= 0xF0) {
      i += blocks(p + i, n - i, o);
      blockEnd = i + 64;
      if (i == n || p[i] < 0x80) break;
    }
    unsigned char form[4];
    std::size_t length = 4;
    if (p[i] < 0xF0) {
      const char16_t character =
          p[i] < 0xE0 ? static_cast<char16_t>((p[i] & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu))
                      : static_cast<char16_t>((p[i] & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 |
                                              (p[i + 2] & 0x3Fu));
      i += p[i] < 0xE0 ? 2 : 3;
      std::memcpy(form, &forms[character], 4);
      // A two-byte form's second byte is 40 or more, a four-byte form's 30-39.
      if (form[1] >= 0x40) length = 2;
    } else {
      const std::uint32_t number = ((p[i] & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 |
                                    (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu)) -
                                   0x10000;
      std::memcpy(form, &supplementary[number % 12600], 4);
      form[0] = static_cast<unsigned char>(form[0] + number / 12600);
      i += 4;
    }
    // Two bytes of UTF-8 or more were read, so four bytes of room are there.
    std::memcpy(o, form, 4);
    o += length;
  }
  out = o;
  return i;
}

std::size_t Gb18030::FourByteRun(detail::FourByteBlocks blocks, const unsigned char* p,
                                 std::size_t n, char*& out) const {
  const std::uint32_t* const bmpFours = bmpFours_.data();
  char* o = out;  // not through the reference, which every store might change
  std::size_t i = 0;
  // The vectors take what they can; a block they leave goes one by one,
  // and they take over after it.
  std::size_t blockEnd = 0;
  for (; i + 4 <= n; i += 4) {
    if (i >= blockEnd && blocks != nullptr) {
      i += blocks(p + i, n - i, o);
      blockEnd = i + 64;
      if (i + 4 > n) break;
    }
    const unsigned b1 = p[i] - 0x81u;
    const unsigned b2 = p[i + 1] - 0x30u;
    const unsigned b3 = p[i + 2] - 0x81u;
    const unsigned b4 = p[i + 3] - 0x30u;
    if ((b1 > 0x7D) | (b2 > 9) | (b3 > 0x7D) | (b4 > 9)) break;
    const std::uint32_t number = (b1 * 10 + b2) * 1260 + b3 * 10 + b4;
    if (number < kBmpFourByteCount) {
      PutUtf8(bmpFours[number], o);
    } else if (number - kSupplementaryFirst <= kLastNumber - kSupplementaryFirst) {
      const std::uint32_t c = number - kSupplementaryFirst + 0x10000;
      const unsigned char utf8[4] = {
          static_cast<unsigned char>(0xF0 | c >> 18),
          static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F)),
          static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)),
          static_cast<unsigned char>(0x80 | (c & 0x3F)),
      };
      std::memcpy(o, utf8, 4);
      o += 4;
    } else {
      break;
    }
  }
  out = o;
  return i;
}

Gb18030::Decoded Gb18030::ToUtf8(std::string_view bytes, char* out) const {
  return ToUtf8With(fourByteBlocks_, bytes, out);
}

Gb18030::Decoded Gb18030::ToUtf8With(detail::FourByteBlocks blocks, std::string_view bytes,
                                     char* out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::uint32_t* const pairs = flat_.Utf8Entries();
  char* o = out;
  std::size_t i = 0;
  const auto stop = [&](std::size_t refused) {
    return Decoded{i, static_cast<std::size_t>(o - out), refused};
  };
  // The flat tables take the codes of one and two bytes, a block at a
  // time, up to `safe`, after the last byte that no character holds past
  // its first (00-2F, 3A-3F), so that they never read a character cut off
  // by the end. They stop at a four-byte code or at what is no character;
  // what they wrote before it stands. From there the walk below goes one
  // by one, and hands back to them at ASCII that comes a while after the
  // last four-byte code (a vector path costs more to start than a line of
  // emoji takes to walk).
  constexpr std::size_t kWhile = 256;
  std::size_t safe = n;
  while (safe > 0 && (p[safe - 1] >= 0x40 || (p[safe - 1] >= 0x30 && p[safe - 1] <= 0x39))) {
    --safe;
  }
  bool flat = true;
  std::size_t lastFour = 0;  // the end of the last four-byte code walked
  while (i < n) {
    if (flat && i < safe) {
      const Converted converted = flat_.ToUtf8(bytes.substr(i, safe - i), o);
      o += converted.written;
      if (converted.refusedAt == kNothingRefused) {
        i = safe;
        continue;
      }
      i += converted.refusedAt;
      flat = false;
    }
    const unsigned b1 = p[i];
    if (b1 < 0x80) {
      if (i < safe && i - lastFour >= kWhile) {
        flat = true;
        continue;
      }
      // Room: three bytes for each byte still to read.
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
    // Four-byte codes come in runs (a text past the plane is all of them).
    const std::size_t run = FourByteRun(blocks, p + i, n - i, o);
    i += run;
    lastFour = i;
    if (run > 0) continue;
    // The one at i is cut off by the end, or no character.
    if (i + 2 == n) return stop(0);
    if (!IsLead(p[i + 2])) return stop(3);
    if (i + 3 == n) return stop(0);
    return stop(4);
  }
  return stop(0);
}

}  // namespace plimsett::encodings
