/*
 * Tells which other form a text's pieces look like by keeping, for each form, a flag that stays
 * true only while every piece taken fits it, and for signed, 0x and hex a second flag that some
 * piece showed the form's mark. Take narrows the flags piece by piece, and LooksLike reads them in
 * a fixed order.
 */
#include "core/form_hint.h"

#include <algorithm>

#include "core/form_quick_ways.h"
#include "core/text_rules.h"

namespace plimsett {

namespace {

using detail::DecimalDigitOf;
using detail::HexDigitOf;
using detail::IsBlank;
using detail::kNoDigit;

bool IsHexDigit(char c) { return HexDigitOf(static_cast<std::uint8_t>(c)) != kNoDigit; }

std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char c) { return IsBlank(static_cast<std::uint8_t>(c)); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Without one of `openers` at its start and one of `closers` at its end,
// and the blanks inside them.
std::string_view WithoutAround(std::string_view s, std::string_view openers,
                               std::string_view closers) {
  s = Trimmed(s);
  if (!s.empty() && openers.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  if (!s.empty() && closers.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return Trimmed(s);
}

enum class SignedLook { kNone, kUnsigned, kNegative };

SignedLook SignedLookOf(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty()) return SignedLook::kNone;
  unsigned value = 0;
  for (const char c : s) {
    const unsigned digit = DecimalDigitOf(static_cast<std::uint8_t>(c));
    if (digit == kNoDigit) return SignedLook::kNone;
    // Capped at 1000, past both bounds, so a long run of digits cannot overflow: "99999" stays at
    // 1000 and is refused as over 255.
    value = std::min(value * 10 + digit, 1000u);
  }
  if (value > (negative ? 128u : 255u)) return SignedLook::kNone;
  // "-0" reads as unsigned, so it never supplies the negative mark on its own.
  return negative && value != 0 ? SignedLook::kNegative : SignedLook::kUnsigned;
}

bool LooksLike0x(std::string_view s) {
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  return std::all_of(s.begin() + 2, s.end(), IsHexDigit);
}

// Counts the hex digits of each run between blanks or colons and refuses a run of odd length
// before a separator, so "d6:d0" passes and "d6 d:0" does not; `letter` is only ever set, so it
// gathers over every piece.
bool LooksLikeHex(std::string_view s, bool cut, bool& letter) {
  s = Trimmed(s);
  if (s.empty()) return false;
  std::size_t group = 0;
  for (const char c : s) {
    if (IsHexDigit(c)) {
      ++group;
      letter = letter || c > '9';
    } else if (IsBlank(static_cast<std::uint8_t>(c)) || c == ':') {
      if (group % 2 != 0) return false;
      group = 0;
    } else {
      return false;
    }
  }
  // Only a cut piece may end inside a byte, so "d6 d" passes when cut and fails when whole.
  return cut || group % 2 == 0;
}

bool LooksLikeEscape(std::string_view s, bool cut) {
  s = Trimmed(s);
  if (s.size() >= 2 && (s[0] == 'b' || s[0] == 'B') && (s[1] == '\'' || s[1] == '"')) {
    s.remove_prefix(1);
  }
  if (!s.empty() && (s.front() == '\'' || s.front() == '"')) s.remove_prefix(1);
  // Only an uncut piece ends where its text ends, so only there is a closing quote dropped.
  if (!cut && !s.empty() && (s.back() == '\'' || s.back() == '"')) s.remove_suffix(1);
  s = Trimmed(s);
  if (s.empty()) return false;
  for (std::size_t at = 0; at < s.size();) {
    if (IsBlank(static_cast<std::uint8_t>(s[at]))) {
      ++at;
      continue;
    }
    // \x and two digits; the kept start may end inside one.
    const std::string_view escape = s.substr(at, 4);
    const bool whole = escape.size() == 4;
    // A chunk shorter than four, such as "\xd" at the end, is checked as far as it goes and passes
    // only when cut.
    if (escape[0] != '\\' || (escape.size() > 1 && escape[1] != 'x') ||
        (escape.size() > 2 && !IsHexDigit(escape[2])) ||
        (escape.size() > 3 && !IsHexDigit(escape[3])) || (!whole && !cut)) {
      return false;
    }
    at += 4;
  }
  return true;
}

}  // namespace

void FormHint::Take(bool zero, std::string_view start, bool cut) {
  if (zero) return;
  any_ = true;
  // A bracket or a brace alone, as a last comma before the closer leaves
  // it, is what a list may have; so is a comma after the closer.
  if (signed_) {
    const std::string_view inner = WithoutAround(start, "[", "]");
    // A cut piece reads as no number, so it rules out the signed form unless only a bracket is
    // left.
    const SignedLook look = cut ? SignedLook::kNone : SignedLookOf(inner);
    signed_ = inner.empty() || look != SignedLook::kNone;
    negative_ = negative_ || look == SignedLook::kNegative;
  }
  if (zeroX_) {
    const std::string_view inner = WithoutAround(start, "{[", "}]");
    const bool number = !cut && LooksLike0x(inner);
    zeroX_ = inner.empty() || number;
    zeroXNumber_ = zeroXNumber_ || number;
  }
  hex_ = hex_ && LooksLikeHex(start, cut, hexLetter_);
  escape_ = escape_ && LooksLikeEscape(start, cut);
}

// With no piece but zeros the text stays decimal; otherwise escape outranks 0x, hex and signed, in
// that order.
Form FormHint::LooksLike() const {
  if (!any_) return Form::kDecimal;
  if (escape_) return Form::kEscape;
  if (zeroX_ && zeroXNumber_) return Form::k0x;
  if (hex_ && hexLetter_) return Form::kHex;
  if (signed_ && negative_) return Form::kSigned;
  return Form::kDecimal;
}

}  // namespace plimsett
