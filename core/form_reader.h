// Reading the forms other than decimal exactly, chunk by chunk: a state
// machine takes the text a character at a time and carries an open piece
// over a chunk boundary; where the text is as the form's writer writes it,
// a quick way takes many pieces at once (form_quick_ways.h).
//
// What each form reads (the pieces it takes as one byte each; anything
// else is named, and gives nothing):
// - signed: pieces cut at commas, as the byte-set text's are; each is a
//   number from -128 to 127 in ASCII digits, an optional sign before it and
//   blanks around it. A '[' before the first and a ']' after the last are
//   read too, as Java's Arrays.toString writes them.
// - hex: runs of hex digits in either case, cut by blanks, commas and
//   colons; each two digits of a run are a byte, so runs need no separator
//   at all. What is left of a run where it is no pair of digits (a lone
//   digit, or a character that is no digit and the rest of the run from
//   there) is a piece named.
// - 0x: pieces cut at commas, each 0x or 0X and hex digits in either case
//   worth 1 to 255, blanks around it; '{' or '[' before the first piece and
//   the matching '}' or ']' after the last, where a last comma may stand
//   before the closer or at the end.
// - escape: \x and two hex digits in either case, one after another or
//   with blanks between; a ' or " (after a b or B, as Python writes) before
//   the first and the same quote after the last. A piece begins at a
//   backslash, or at any other character that is not a blank, and runs to
//   the next backslash, blank or closing quote.
// In each, blanks before and after the whole text are read too. A closer
// (bracket, brace or quote) ends the text: the piece it ends is named
// where anything but blanks follows, and so is every piece after it. A byte
// from 0x80 up begins a two-byte character, as in the byte-set text: the
// byte after it is its second byte, whatever its value, and the character
// is none of the form's. A zero byte, of any spelling, is named and left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/form_quick_ways.h"
#include "core/forms.h"
#include "core/piece_faults.h"

namespace plimsett::detail {

class FormReader {
 public:
  FormReader(Form form, std::size_t keep, bool stops);

  void CountCharacters(const CharacterLengths& lengths, bool fourByteCodes) {
    characters_.CountBy(lengths, fourByteCodes);
  }
  // The quick way taken (the fastest of the machine unless set).
  void UseQuickWay(QuickWay quick) { quick_ = quick; }

  // Reads `chunk` into `out` (room for half its length and one byte) and
  // returns the number of bytes written.
  std::size_t Read(std::string_view chunk, char* out);
  // Ends the input: writes the last piece, or names it; at most one byte.
  std::size_t Finish(char* out);

  std::uint64_t count() const { return named_.count(); }
  const std::vector<PieceFault>& kept() const { return named_.kept(); }
  bool stopped() const { return stops_ && named_.count() > 0; }
  // The open piece and the last one named: what the page's selection
  // reads, a byte at a time, to tell which bytes of the text each piece is.
  const NamedPieces& named() const { return named_; }

 private:
  static constexpr std::uint64_t kFirstBackoff = 8;

  // Where the reading stands in the open piece.
  enum class Phase : std::uint8_t {
    kNone,       // hex, escape: no piece open; signed, 0x: blanks at most so far
    kSign,       // signed: a sign
    kZero,       // 0x: a 0
    kPrefix,     // 0x: 0x; escape: \x
    kBackslash,  // escape: a backslash
    kB,          // escape: a b that may come before the opening quote
    kDigits,     // in the number; hex: the first digit of a pair
    kAfter,      // signed, 0x: blanks after the number
    kRest,       // anything else: the piece is named
  };

  // One character of the text (`c`, or 0x80 for one of two bytes) at
  // `offset`, the `character`-th.
  void Take(std::uint8_t c, std::uint64_t offset, std::uint64_t character, char*& out);
  void TakeInList(std::uint8_t c, char*& out);
  void TakeHex(std::uint8_t c, std::uint64_t offset, std::uint64_t character, char*& out);
  void TakeEscape(std::uint8_t c, std::uint64_t offset, std::uint64_t character, char*& out);
  // A digit of the number in the open piece, worth `digit`.
  void Digit(unsigned digit);
  // Ends the open piece: writes its byte, or names it.
  void EndPiece(char*& out);
  void Write(std::uint32_t byte, char*& out);
  void Name(PieceFault::Kind kind, std::uint32_t value);
  void ClearPiece();
  // Whether the quick way may begin at `p`.
  bool AtQuickWay(const std::uint8_t* p, char*& out);

  const Form form_;
  const bool stops_;
  NamedPieces named_;
  CharacterCounter characters_;
  QuickWay quick_;
  std::uint64_t fed_ = 0;                  // bytes read so far
  std::uint64_t quickFrom_ = 0;            // no quick way is tried before this offset
  std::uint64_t backoff_ = kFirstBackoff;  // how far after a quick way that took nothing
  bool secondByte_ = false;                // the next byte is the second of a character

  // The text as a whole.
  bool begun_ = false;       // something other than a blank came
  std::uint8_t opener_ = 0;  // the bracket, brace or quote that opened it
  bool closed_ = false;      // its closer came: blanks at most may follow
  bool closerHere_ = false;  // signed, 0x: in the open piece

  // The open piece.
  Phase phase_ = Phase::kNone;
  bool negative_ = false;
  unsigned digits_ = 0;
  std::uint32_t value_ = 0;    // modulo 2^32
  std::uint32_t bounded_ = 0;  // the same, but stopping at kBound
};

}  // namespace plimsett::detail
