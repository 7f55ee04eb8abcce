// Which other form a byte-set text looks like, told from the pieces that its
// lenient reading names: for the user who pasted Java's bytes, a hex dump, a
// C array or a string literal where a byte-set text belongs, so that the
// page and bytesettext can say which form reads it. It changes nothing of
// what the byte-set text reads as.
//
// A form is told only when every piece named looks like it (a piece of 0
// looks like any), and:
// - signed: numbers from -128 to 255 only, one of them from -128 to -1,
//   a '[' before one and a ']' after one allowed (Java's "[-42, -48]");
// - 0x: 0x or 0X and hex digits, braces or brackets allowed around, one
//   of them a number;
// - hex: hex digits, blanks and colons, two digits a byte, one of them a
//   letter a to f ("12 34" is numbers cut by blanks);
// - escape: \x and two hex digits, over and over, with blanks between,
//   and a quote (after b) before and after allowed.
// A piece is judged by the first bytes of it that are kept (PieceFault).
#pragma once

#include <string_view>

#include "core/form.h"

namespace plimsett {

class FormHint {
 public:
  // A piece named, of which `start` is the first bytes, and all of it but
  // where `cut`; `zero` where it stands for a zero byte.
  void Take(bool zero, std::string_view start, bool cut);

  // The form that every piece taken so far looks like, or decimal where
  // they look like none, or none was taken.
  Form LooksLike() const;

 private:
  bool any_ = false;  // a piece other than 0
  bool signed_ = true;
  bool negative_ = false;
  bool hex_ = true;
  bool hexLetter_ = false;
  bool zeroX_ = true;
  bool zeroXNumber_ = false;
  bool escape_ = true;
};

}  // namespace plimsett
