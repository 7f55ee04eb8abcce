// A plain reading of the forms other than decimal: the whole text at once,
// cut into pieces and each piece judged alone, as core/form_reader.h says
// each form reads, written as directly as it can be and sharing nothing
// with the reader's state machine or quick ways. The tests and the fuzz
// target hold the chunked reader against it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/forms.h"

namespace plimsett::test_support {

struct ModelPiece {
  PieceFault::Kind kind;
  std::uint64_t offset;
  std::uint64_t length;
  std::uint32_t value;
  bool operator==(const ModelPiece&) const = default;
};

struct ModelReading {
  std::string bytes;
  std::vector<ModelPiece> named;
};

namespace form_model_detail {

using Kind = PieceFault::Kind;

// A character of the text: one byte below 0x80, or a byte from 0x80 up and
// the byte after it (c is 0 then).
struct Unit {
  std::size_t offset;
  std::size_t length;
  char c;
};

inline std::vector<Unit> UnitsOf(std::string_view text) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      const std::size_t length = i + 1 < text.size() ? 2 : 1;
      units.push_back({i, length, 0});
      i += length;
    } else {
      units.push_back({i, 1, text[i]});
      ++i;
    }
  }
  return units;
}

inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string Trim(std::string s) {
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  std::size_t from = 0;
  while (from < s.size() && IsBlank(s[from])) ++from;
  return s.substr(from);
}

class Reading {
 public:
  explicit Reading(std::string_view text) : text_(text) {}
  void Byte(unsigned byte) { result_.bytes += static_cast<char>(byte); }
  void Name(Kind kind, std::size_t from, std::size_t to, std::uint32_t value) {
    result_.named.push_back({kind, from, to - from, value});
  }
  ModelReading Result() && { return std::move(result_); }

 private:
  std::string_view text_;
  ModelReading result_;
};

// A number of a list form at the start of a piece's trimmed text: signed
// "[+-]digits", 0x "0x" or "0X" and hex digits.
struct Number {
  std::size_t digits = 0;
  std::size_t end = 0;  // where the number ends in the text
  bool negative = false;
  std::uint32_t value = 0;  // modulo 2^32, negated after a minus
  std::uint64_t exact = 0;  // held at 2^20 and up
};

inline Number NumberAt(Form form, const std::string& t) {
  Number n;
  std::size_t i = 0;
  unsigned base = 10;
  if (form == Form::kSigned) {
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
      n.negative = t[0] == '-';
      i = 1;
    }
  } else {
    base = 16;
    if (t.size() < 2 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return n;
    i = 2;
  }
  std::uint32_t value = 0;
  for (; i < t.size(); ++i) {
    const int digit = base == 10 ? (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1) : HexValue(t[i]);
    if (digit < 0) break;
    value = value * base + static_cast<unsigned>(digit);
    n.exact = std::min<std::uint64_t>(n.exact * base + static_cast<unsigned>(digit), 1 << 20);
    ++n.digits;
  }
  n.end = i;
  n.value = n.negative ? 0u - value : value;
  return n;
}

// A piece of a list form, its opener and closer taken away.
inline void JudgeListPiece(Form form, const std::string& content, std::size_t from, std::size_t to,
                           Reading& reading) {
  const std::string t = Trim(content);
  if (t.empty()) return;
  const Number n = NumberAt(form, t);
  if (n.digits == 0) return reading.Name(Kind::kNoNumber, from, to, 0);
  if (n.end != t.size()) return reading.Name(Kind::kTextAfterNumber, from, to, n.value);
  if (n.exact == 0) return reading.Name(Kind::kZero, from, to, 0);
  const std::uint64_t most = form == Form::k0x ? 255 : n.negative ? 128 : 127;
  if (n.exact > most) return reading.Name(Kind::kOutOfRange, from, to, n.value);
  reading.Byte(n.negative ? 256 - static_cast<unsigned>(n.exact) : static_cast<unsigned>(n.exact));
}

inline ModelReading ReadList(Form form, std::string_view text) {
  Reading reading(text);
  const std::vector<Unit> units = UnitsOf(text);
  // The opener is the text's first character other than a blank.
  std::size_t opener = units.size();
  for (std::size_t k = 0; k < units.size(); ++k) {
    if (IsBlank(units[k].c)) continue;
    if (units[k].c == '[' || (form == Form::k0x && units[k].c == '{')) opener = k;
    break;
  }
  // No character is -1: a lead byte's is 0.
  const int closer = opener == units.size() ? -1 : units[opener].c == '[' ? ']' : '}';
  bool closed = false;
  std::size_t a = 0;  // the piece's first unit
  while (true) {
    std::size_t b = a;
    while (b < units.size() && units[b].c != ',') ++b;
    const std::size_t from = a < units.size() ? units[a].offset : text.size();
    const std::size_t to = b < units.size() ? units[b].offset : text.size();
    const auto bytesOf = [&](std::size_t first, std::size_t last) {
      std::string bytes;
      for (std::size_t k = first; k < last; ++k) {
        if (k != opener) bytes += text.substr(units[k].offset, units[k].length);
      }
      return bytes;
    };
    if (closed) {
      const bool any = std::any_of(units.begin() + a, units.begin() + b,
                                   [](const Unit& u) { return !IsBlank(u.c); });
      if (any) reading.Name(Kind::kNoNumber, from, to, 0);
    } else {
      std::size_t k = a;
      while (k < b && (k == opener || units[k].c != closer)) ++k;
      bool judged = false;
      if (k < b) {
        const std::string prefix = Trim(bytesOf(a, k));
        const Number n = NumberAt(form, prefix);
        if (prefix.empty() || (n.digits != 0 && n.end == prefix.size())) {
          // The closer: what follows it must be blanks to the end.
          closed = judged = true;
          const bool more = std::any_of(units.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                        units.end(), [](const Unit& u) { return !IsBlank(u.c); });
          if (!more) {
            JudgeListPiece(form, prefix, from, to, reading);
          } else if (n.digits != 0) {
            reading.Name(Kind::kTextAfterNumber, from, to, n.value);
          } else {
            reading.Name(Kind::kNoNumber, from, to, 0);
          }
        }
      }
      if (!judged) JudgeListPiece(form, bytesOf(a, b), from, to, reading);
    }
    if (b >= units.size()) break;
    a = b + 1;
  }
  return std::move(reading).Result();
}

inline ModelReading ReadHex(std::string_view text) {
  Reading reading(text);
  const std::vector<Unit> units = UnitsOf(text);
  const auto separates = [](char c) { return IsBlank(c) || c == ',' || c == ':'; };
  for (std::size_t a = 0; a < units.size();) {
    if (separates(units[a].c)) {
      ++a;
      continue;
    }
    std::size_t b = a;
    while (b < units.size() && !separates(units[b].c)) ++b;
    const std::size_t end = b < units.size() ? units[b].offset : text.size();
    // Two digits a byte; from the first that is no pair, the rest is named.
    std::size_t k = a;
    for (; k + 1 < b && HexValue(units[k].c) >= 0 && HexValue(units[k + 1].c) >= 0; k += 2) {
      const auto byte = static_cast<unsigned>(HexValue(units[k].c) * 16 + HexValue(units[k + 1].c));
      if (byte == 0) {
        reading.Name(Kind::kZero, units[k].offset, units[k].offset + 2, 0);
      } else {
        reading.Byte(byte);
      }
    }
    if (k < b) reading.Name(Kind::kNoNumber, units[k].offset, end, 0);
    a = b;
  }
  return std::move(reading).Result();
}

inline ModelReading ReadEscape(std::string_view text) {
  Reading reading(text);
  const std::vector<Unit> units = UnitsOf(text);
  std::size_t k = 0;
  while (k < units.size() && IsBlank(units[k].c)) ++k;
  int quote = -1;  // none: no character is -1, a lead byte's is 0
  if (k + 1 < units.size() && (units[k].c == 'b' || units[k].c == 'B') &&
      (units[k + 1].c == '\'' || units[k + 1].c == '"')) {
    ++k;
  }
  if (k < units.size() && (units[k].c == '\'' || units[k].c == '"')) quote = units[k++].c;
  bool closed = false;
  while (k < units.size()) {
    if (IsBlank(units[k].c)) {
      ++k;
      continue;
    }
    if (!closed && units[k].c == quote) {
      closed = true;
      ++k;
      continue;
    }
    // A piece: to the next blank, and before closing to the next backslash
    // or closing quote too.
    std::size_t b = k + 1;
    while (b < units.size() && !IsBlank(units[b].c) &&
           (closed || (units[b].c != '\\' && units[b].c != quote))) {
      ++b;
    }
    const std::size_t from = units[k].offset;
    const std::size_t to = b < units.size() ? units[b].offset : text.size();
    const std::string_view piece = text.substr(from, to - from);
    const bool escape = !closed && piece.size() >= 4 && piece[0] == '\\' && piece[1] == 'x' &&
                        HexValue(piece[2]) >= 0 && HexValue(piece[3]) >= 0;
    if (escape) {
      const auto byte = static_cast<unsigned>(HexValue(piece[2]) * 16 + HexValue(piece[3]));
      if (piece.size() > 4) {
        reading.Name(Kind::kTextAfterNumber, from, to, byte);
      } else if (byte == 0) {
        reading.Name(Kind::kZero, from, to, 0);
      } else {
        reading.Byte(byte);
      }
    } else {
      reading.Name(Kind::kNoNumber, from, to, 0);
    }
    k = b;
  }
  return std::move(reading).Result();
}

}  // namespace form_model_detail

// What a form other than decimal reads `text` as: the bytes of the pieces
// taken, and the pieces named, in order.
inline ModelReading ReadByModel(Form form, std::string_view text) {
  switch (form) {
    case Form::kHex:
      return form_model_detail::ReadHex(text);
    case Form::kEscape:
      return form_model_detail::ReadEscape(text);
    default:
      return form_model_detail::ReadList(form, text);
  }
}

// A byte as a form writes it, by the C library's own formatting: the
// written forms held against something other than their tables.
inline std::string WrittenByModel(Form form, std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char piece[16];
    switch (form) {
      case Form::kDecimal:
        std::snprintf(piece, sizeof piece, "%s%u", i == 0 ? "" : ",", b);
        break;
      case Form::kSigned:
        std::snprintf(piece, sizeof piece, "%s%d", i == 0 ? "" : ",", static_cast<signed char>(b));
        break;
      case Form::kHex:
        std::snprintf(piece, sizeof piece, "%s%02x", i == 0 ? "" : " ", b);
        break;
      case Form::k0x:
        std::snprintf(piece, sizeof piece, "%s0x%02x", i == 0 ? "" : ", ", b);
        break;
      case Form::kEscape:
        std::snprintf(piece, sizeof piece, "\\x%02x", b);
        break;
    }
    text += piece;
  }
  return text;
}

}  // namespace plimsett::test_support
