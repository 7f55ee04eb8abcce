/*
 * Converts UTF-16 bytes to UTF-8 one chunk at a time. Convert pairs bytes into units and keeps an
 * odd byte in byte_, and Unit keeps a high surrogate in high_ until the next unit arrives. NoUtf16
 * either throws Unconvertible or writes U+FFFD. Finish must follow the last Convert so that a
 * carried byte or high surrogate is still reported. fed_ counts the bytes fed so far and gives
 * every offset.
 */
#include "encodings/utf16.h"

#include <string>
#include <utility>

#include "encodings/code_page.h"  // Refusal, Unconvertible
#include "encodings/utf8.h"

namespace plimsett::encodings {

namespace {

// High surrogates are D800 to DBFF, and low ones are DC00 to DFFF.
constexpr bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
constexpr bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

char* Utf16ToUtf8::NoUtf16(std::uint64_t offset, std::size_t length, char* o) {
  if (!replace_) {
    // The bytes as they stand in the file: a unit's, or the last byte.
    std::string bytes;
    if (length == 1) {
      bytes.assign(1, static_cast<char>(byte_));
    } else {
      const char16_t unit = high_;
      // Puts the unit back in file order, so little-endian D83D gives the bytes 3D D8.
      const char first = static_cast<char>(bigEndian_ ? unit >> 8 : unit & 0xFF);
      const char second = static_cast<char>(bigEndian_ ? unit & 0xFF : unit >> 8);
      bytes = {first, second};
    }
    Refusal refusal;
    refusal.kind = Refusal::Kind::kNotUtf16;
    refusal.offset = offset;
    refusal.bytes = std::move(bytes);
    throw Unconvertible(std::move(refusal));
  }
  return o + EncodeUtf8(0xFFFD, o);
}

char* Utf16ToUtf8::Unit(char16_t unit, std::uint64_t offset, char* o) {
  if (haveHigh_) {
    haveHigh_ = false;
    if (IsLowSurrogate(unit)) {
      // For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t c = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00);
      return o + EncodeUtf8(c, o);
    }
    // high_ still holds the unpaired high, reported at its own offset, and the current unit then
    // goes through the checks below.
    o = NoUtf16(offset - 2, 2, o);
  }
  if (IsHighSurrogate(unit)) {
    haveHigh_ = true;
    high_ = unit;
    return o;
  }
  if (IsLowSurrogate(unit)) {
    // Stored only so that NoUtf16 can name this unit's bytes.
    high_ = unit;
    return NoUtf16(offset, 2, o);
  }
  return o + EncodeUtf8(unit, o);
}

std::size_t Utf16ToUtf8::Convert(std::string_view bytes, char* out) {
  char* o = out;
  for (const char c : bytes) {
    const std::uint64_t offset = fed_++;
    if (!haveByte_) {
      byte_ = static_cast<unsigned char>(c);
      haveByte_ = true;
      continue;
    }
    haveByte_ = false;
    const auto second = static_cast<unsigned char>(c);
    const auto unit = static_cast<char16_t>(bigEndian_ ? byte_ << 8 | second : second << 8 | byte_);
    o = Unit(unit, offset - 1, o);
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t Utf16ToUtf8::Finish(char* out) {
  char* o = out;
  // A leftover byte sits at fed_ - 1, and a pending high starts two bytes before that.
  const std::uint64_t end = fed_ - (haveByte_ ? 1 : 0);
  if (haveHigh_) {
    haveHigh_ = false;
    o = NoUtf16(end - 2, 2, o);
  }
  if (haveByte_) {
    haveByte_ = false;
    o = NoUtf16(end, 1, o);
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace plimsett::encodings
