// decode --strict: a byte-set text whose every piece is one number from 1
// to 255 or empty, or a refusal that names the first piece that is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/piece_faults.h"

namespace plimsett::cli {

class StrictReading {
 public:
  // Checks the next `chunk` of the input, and returns how many of its bytes
  // come before the first piece refused: all of them while none is. Where
  // the input ends after `chunk` (cut short by a zero byte), the piece still
  // open is judged as it stands.
  std::size_t Check(std::string_view chunk, bool inputEnds);
  // The input ended: judges its last piece.
  void Finish() { finder_.Finish(); }

  bool refused() const { return finder_.count() > 0; }
  // "the piece 'x' at offset 3 holds no number, ...", for a message.
  std::string Describe() const;

 private:
  PieceFaultFinder finder_{1};
  std::uint64_t checked_ = 0;  // bytes of the input checked before the chunk at hand
};

}  // namespace plimsett::cli
