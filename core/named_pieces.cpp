/*
 * Records a named piece: every piece is counted, and the first `keep` are stored with their place
 * and their first bytes, cut only between whole characters.
 */
#include "core/named_pieces.h"

#include "core/text_rules.h"

namespace plimsett {

std::string PieceFault::Bytes() const {
  std::string bytes;
  // Low byte first, zeros skipped: a value of 0x4142 gives "BA".
  for (std::uint32_t rest = value; rest != 0; rest >>= 8) {
    if ((rest & 0xFF) != 0) bytes += static_cast<char>(rest & 0xFF);
  }
  return bytes;
}

namespace detail {

void NamedPieces::Name(PieceFault::Kind kind, std::uint32_t value) {
  ++count_;
  if (kept_.size() >= keep_) return;
  PieceFault fault;
  fault.kind = kind;
  fault.offset = offset_;
  fault.character = character_;
  fault.length = length_;
  fault.value = value;
  // A character the cut at kStartKept leaves half is left out whole.
  const std::string_view kept = start();
  std::size_t whole = kept.size();
  // A character can be split only when more bytes came than were kept; if the 32nd kept byte is a
  // lead byte, 31 bytes are stored.
  if (length_ > whole) {
    whole = 0;
    for (std::size_t i = 0; i < kept.size();) {
      i += IsLeadByte(static_cast<std::uint8_t>(kept[i])) ? 2 : 1;
      if (i <= kept.size()) whole = i;
    }
  }
  fault.start = std::string(kept.substr(0, whole));
  kept_.push_back(std::move(fault));
}

}  // namespace detail
}  // namespace plimsett
