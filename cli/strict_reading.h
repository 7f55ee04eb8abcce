// How decode judges the pieces of a byte-set text that the lenient reading
// does not take as exactly one byte: --strict refuses the first and names
// it; without --strict they are read as the window reads them, counted,
// and the first is named in a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_set_text.h"
#include "core/piece_faults.h"

namespace plimsett::encodings {
class CodePage;
}

namespace plimsett::cli {

class StrictReading {
 public:
  // With `codePage` (decode --code-page), the byte-set text was UTF-8 and
  // is read in the code page's bytes: a piece is named by its text in
  // UTF-8 and the character it begins at, counted from 1 as the page
  // counts them; without one, by its bytes and their offset from 0.
  explicit StrictReading(encodings::CodePage* codePage);

  // --strict: checks the next `chunk` of the input, and returns how many of
  // its bytes come before the first piece refused: all of them while none
  // is. Where the input ends after `chunk` (cut short by a zero byte), the
  // piece still open is judged as it stands.
  std::size_t Check(std::string_view chunk, bool inputEnds);
  // Without --strict: takes `chunk` as the decoder has decoded it, where
  // it found the `sound` bytes to hold no piece to name.
  void Count(std::string_view chunk, ByteSetTextDecoder::Sound sound);
  // The input ended: judges its last piece.
  void Finish() { finder_.Finish(); }

  bool refused() const { return finder_.count() > 0; }
  std::uint64_t count() const { return finder_.count(); }
  // "the piece 'x' at offset 3 is not one byte: it holds no number", for
  // a message: the first piece found.
  std::string Describe() const;

 private:
  encodings::CodePage* codePage_;
  PieceFaultFinder finder_{1};
  std::uint64_t checked_ = 0;  // bytes of the input checked before the chunk at hand
};

}  // namespace plimsett::cli
