#include "core/piece_faults.h"

#include "core/plain_pieces.h"
#include "core/text_rules.h"

namespace plimsett {

namespace {

using detail::FoldedByte;
using detail::IsBlank;
using detail::IsDigit;
using detail::IsLeadByte;

// The length with its comma of a piece of one to three ASCII digits worth
// 1 to 255 at `p` (4 bytes readable), or 0 for any other piece. Such are
// the pieces the encoder writes, and nearly all there are.
std::size_t PlainPieceLength(const std::uint8_t* p) {
  const unsigned a = p[0] - '0';
  const unsigned b = p[1] - '0';
  const unsigned c = p[2] - '0';
  if (p[1] == ',') return a - 1 < 9 ? 2 : 0;
  if (p[2] == ',') return a - 1 < 9 && b < 10 ? 3 : 0;
  if (p[3] == ',') return a - 1 < 2 && b < 10 && c < 10 && a * 100 + b * 10 + c <= 255 ? 4 : 0;
  return 0;
}

}  // namespace

std::string PieceFault::Bytes() const {
  std::string bytes;
  for (std::uint32_t rest = value; rest != 0; rest >>= 8) {
    if ((rest & 0xFF) != 0) bytes += static_cast<char>(rest & 0xFF);
  }
  return bytes;
}

namespace detail {

void NamedPieces::Name(PieceFault::Kind kind, std::uint32_t value) {
  ++count_;
  lastKind_ = kind;
  lastValue_ = value;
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

void PieceFaultFinder::Check(std::string_view chunk) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.data());
  const std::uint8_t* const end = p + chunk.size();
  while (p != end) {
    // Whole plain pieces at a piece's start are stepped over without the
    // machine below.
    if (named_.length() == 0 && !havePendingLead_ && characters_.AtStart()) {
      const std::uint8_t* const from = p;
      for (;;) {
        if (end - p >= static_cast<std::ptrdiff_t>(detail::kPlainPiecesWindow)) {
          if (const std::size_t length = detail::PlainPiecesAt(p); length != 0) {
            p += length;
            continue;
          }
        }
        // Near the end, and a piece of another form, one at a time.
        if (end - p < 4) break;
        const std::size_t length = PlainPieceLength(p);
        if (length == 0) break;
        p += length;
      }
      fed_ += static_cast<std::uint64_t>(p - from);
      characters_.TakeAscii(static_cast<std::uint64_t>(p - from));
      named_.Open(fed_, characters_.characters());
      if (p == end) break;
    }
    const std::uint8_t b = *p++;
    ++fed_;
    characters_.Take(b);
    if (havePendingLead_) {
      // The byte after a lead byte is its second byte, even a comma.
      havePendingLead_ = false;
      named_.Keep(b);
      Read(FoldedByte(pendingLead_, b));
    } else if (b == ',') {
      EndPiece();
      StartPiece();
    } else {
      named_.Keep(b);
      if (IsLeadByte(b)) {
        havePendingLead_ = true;
        pendingLead_ = b;
      } else {
        Read(b);
      }
    }
  }
}

void PieceFaultFinder::SkipSound(std::string_view wholePieces) {
  if (named_.length() != 0 || havePendingLead_ || !characters_.AtStart()) {
    Check(wholePieces);
    return;
  }
  fed_ += wholePieces.size();
  characters_.TakeAscii(wholePieces.size());
  named_.Open(fed_, characters_.characters());
}

void PieceFaultFinder::Finish() {
  // A lead byte still pending is a lone last byte: it ends the number, as
  // a character that is none of its parts.
  if (havePendingLead_) {
    havePendingLead_ = false;
    Read(0);
  }
  EndPiece();
  StartPiece();
}

// One character of the open piece, after folding; 0 stands for a two-byte
// character without a narrow form. The same steps as the decoder's.
void PieceFaultFinder::Read(std::uint8_t c) {
  switch (phase_) {
    case Phase::kBlank:
      if (IsDigit(c)) break;
      if (IsBlank(c)) return;
      if (c == '+' || c == '-') {
        phase_ = Phase::kSign;
        negative_ = c == '-';
      } else {
        phase_ = Phase::kRest;
      }
      return;
    case Phase::kSign:
      if (IsDigit(c)) break;
      phase_ = Phase::kRest;
      return;
    case Phase::kDigits:
      if (IsDigit(c)) break;
      phase_ = IsBlank(c) ? Phase::kAfter : Phase::kRest;
      return;
    case Phase::kAfter:
      if (!IsBlank(c)) phase_ = Phase::kRest;
      return;
    case Phase::kRest:
      return;
  }
  // A digit of the number.
  const std::uint32_t digit = c - '0';
  pastByte_ = pastByte_ || value_ > 25 || (value_ == 25 && digit > 5);
  value_ = value_ * 10 + digit;  // wraps modulo 2^32, as the decoder's
  hadDigits_ = true;
  phase_ = Phase::kDigits;
}

void PieceFaultFinder::EndPiece() {
  PieceFault::Kind kind;
  if (phase_ == Phase::kBlank) return;  // empty, or blanks only
  if (!hadDigits_) {
    kind = PieceFault::Kind::kNoNumber;
  } else if (phase_ == Phase::kRest) {
    kind = PieceFault::Kind::kTextAfterNumber;
  } else if (value_ == 0) {
    kind = PieceFault::Kind::kZero;
  } else if (negative_ || pastByte_) {
    kind = PieceFault::Kind::kOutOfRange;
  } else {
    return;
  }
  hint_.Take(kind == PieceFault::Kind::kZero, named_.start(),
             named_.length() > named_.start().size());
  named_.Name(kind, !hadDigits_ ? 0 : negative_ ? 0u - value_ : value_);
}

void PieceFaultFinder::StartPiece() {
  named_.Open(fed_, characters_.characters());
  phase_ = Phase::kBlank;
  negative_ = false;
  hadDigits_ = false;
  pastByte_ = false;
  value_ = 0;
}

}  // namespace plimsett
