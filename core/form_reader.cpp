#include "core/form_reader.h"

#include <algorithm>

#include "core/form_quick_ways.h"
#include "core/text_rules.h"

namespace plimsett::detail {

namespace {

// Numbers are read exactly below this and held at it above: past any byte.
constexpr std::uint32_t kBound = 0x10000;

// After a quick way found nothing to take, the state machine reads at
// least kFirstBackoff bytes before another is tried, twice as far after
// each such try in a row up to this, so that a text of another spelling
// (hex with colons, say) is seldom looked at twice, while one that only
// begins otherwise (the first piece has no separator before it) soon goes
// the quick way.
constexpr std::uint64_t kMostBackoff = 256;

bool IsListForm(Form form) { return form == Form::kSigned || form == Form::k0x; }

std::uint8_t CloserOf(std::uint8_t opener) {
  switch (opener) {
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      return opener;  // a quote closes itself
  }
}

}  // namespace

FormReader::FormReader(Form form, std::size_t keep, bool stops)
    : form_(form), stops_(stops), named_(keep), quick_(FastestQuickWay(form)) {}

std::size_t FormReader::Read(std::string_view chunk, char* out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.data());
  const std::uint8_t* const end = p + chunk.size();
  char* o = out;
  while (p != end && !stopped()) {
    if (fed_ >= quickFrom_ && AtQuickWay(p, o)) {
      const std::size_t taken = quick_(p, end, o);
      if (taken != 0) {
        p += taken;
        fed_ += taken;
        characters_.TakeAscii(taken);
        begun_ = true;
        if (IsListForm(form_)) named_.Open(fed_, characters_.characters());
        backoff_ = kFirstBackoff;
        continue;
      }
      quickFrom_ = fed_ + backoff_;
      backoff_ = std::min(2 * backoff_, kMostBackoff);
    }
    const std::uint8_t b = *p++;
    const std::uint64_t offset = fed_++;
    const std::uint64_t character = characters_.characters();
    characters_.Take(b);
    if (secondByte_) {
      // The byte after a lead byte is its second byte, even a separator;
      // the lead byte opened a piece, or is in one, that is named.
      secondByte_ = false;
      named_.Keep(b);
      continue;
    }
    secondByte_ = IsLeadByte(b);
    Take(b, offset, character, o);
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t FormReader::Finish(char* out) {
  char* o = out;
  // A lead byte at the very end is a character alone, already taken.
  secondByte_ = false;
  if (!stopped()) EndPiece(o);
  return static_cast<std::size_t>(o - out);
}

bool FormReader::AtQuickWay(const std::uint8_t* p, char*& out) {
  if (secondByte_ || closed_ || !characters_.AtStart()) return false;
  switch (form_) {
    case Form::kSigned:
    case Form::k0x:
      return phase_ == Phase::kNone && named_.length() == 0;
    case Form::kHex:
      return phase_ == Phase::kNone;
    case Form::kEscape:
      if (*p != '\\') return false;
      // The backslash ends an escape that is whole, as it will when taken.
      if (phase_ == Phase::kDigits && digits_ == 2) EndPiece(out);
      return phase_ == Phase::kNone && !stopped();
    case Form::kDecimal:
      break;
  }
  return false;
}

void FormReader::Take(std::uint8_t c, std::uint64_t offset, std::uint64_t character, char*& out) {
  switch (form_) {
    case Form::kSigned:
    case Form::k0x:
      TakeInList(c, out);
      return;
    case Form::kHex:
      TakeHex(c, offset, character, out);
      return;
    case Form::kEscape:
      TakeEscape(c, offset, character, out);
      return;
    case Form::kDecimal:
      return;
  }
}

// Signed and 0x: pieces cut at commas, as the byte-set text's are.
void FormReader::TakeInList(std::uint8_t c, char*& out) {
  const bool first = !begun_;
  if (!IsBlank(c)) begun_ = true;
  if (c == ',') {
    // After the closer every piece but blanks is named, and so is the
    // closer's own where more follows it.
    if (closed_ && (closerHere_ || phase_ != Phase::kNone)) phase_ = Phase::kRest;
    EndPiece(out);
    closerHere_ = false;
    named_.Open(fed_, characters_.characters());
    return;
  }
  named_.Keep(c);
  if (closed_) {
    if (!IsBlank(c)) phase_ = Phase::kRest;
    return;
  }
  const bool closes = opener_ != 0 && c == CloserOf(opener_);
  if (IsBlank(c)) {
    if (phase_ == Phase::kDigits) {
      phase_ = Phase::kAfter;
    } else if (phase_ != Phase::kNone && phase_ != Phase::kAfter) {
      phase_ = Phase::kRest;  // "- 42", "0 x1"
    }
    return;
  }
  const bool isSigned = form_ == Form::kSigned;
  const unsigned digit = isSigned ? DecimalDigitOf(c) : HexDigitOf(c);
  const unsigned base = isSigned ? 10 : 16;
  switch (phase_) {
    case Phase::kNone:
      if (first && (c == '[' || (c == '{' && !isSigned))) {
        opener_ = c;
      } else if (closes) {
        closed_ = closerHere_ = true;  // "[]", or a last comma before the closer
      } else if (isSigned && (c == '-' || c == '+')) {
        negative_ = c == '-';
        phase_ = Phase::kSign;
      } else if (isSigned && digit < base) {
        Digit(digit);
      } else if (!isSigned && c == '0') {
        phase_ = Phase::kZero;
      } else {
        phase_ = Phase::kRest;
      }
      return;
    case Phase::kSign:
    case Phase::kPrefix:
      if (digit < base) {
        Digit(digit);
      } else {
        phase_ = Phase::kRest;
      }
      return;
    case Phase::kZero:
      phase_ = c == 'x' || c == 'X' ? Phase::kPrefix : Phase::kRest;
      return;
    case Phase::kDigits:
      if (digit < base) {
        Digit(digit);
        return;
      }
      [[fallthrough]];
    case Phase::kAfter:
      if (closes) {
        closed_ = closerHere_ = true;
      } else {
        phase_ = Phase::kRest;
      }
      return;
    default:
      return;
  }
}

// Hex: each two digits of a run are a byte.
void FormReader::TakeHex(std::uint8_t c, std::uint64_t offset, std::uint64_t character,
                         char*& out) {
  if (IsBlank(c) || c == ',' || c == ':') {
    EndPiece(out);
    return;
  }
  if (phase_ == Phase::kRest) {
    named_.Keep(c);
    return;
  }
  const unsigned digit = HexDigitOf(c);
  if (phase_ == Phase::kNone) named_.Open(offset, character);
  named_.Keep(c);
  if (digit >= 16) {
    phase_ = Phase::kRest;  // from the first digit of an open pair on
  } else if (phase_ == Phase::kNone) {
    value_ = digit;
    phase_ = Phase::kDigits;
  } else {
    const std::uint32_t byte = value_ << 4 | digit;
    ClearPiece();
    if (byte == 0) {
      Name(PieceFault::Kind::kZero, 0);
    } else {
      Write(byte, out);
    }
  }
}

// Escape: a piece runs from a backslash, or any other character, to the
// next backslash, blank or closing quote.
void FormReader::TakeEscape(std::uint8_t c, std::uint64_t offset, std::uint64_t character,
                            char*& out) {
  const bool first = !begun_;
  if (!IsBlank(c)) begun_ = true;
  const auto open = [&](Phase phase) {
    named_.Open(offset, character);
    named_.Keep(c);
    phase_ = phase;
  };
  if (IsBlank(c)) {
    EndPiece(out);
    return;
  }
  if (closed_) {  // after the closing quote, every piece is named
    if (phase_ == Phase::kNone) {
      open(Phase::kRest);
    } else {
      named_.Keep(c);
    }
    return;
  }
  if (c == '\\') {
    EndPiece(out);
    open(Phase::kBackslash);
    return;
  }
  if (c == '\'' || c == '"') {
    if (first || phase_ == Phase::kB) {
      ClearPiece();
      opener_ = c;
      return;
    }
    if (c == opener_) {
      EndPiece(out);
      closed_ = true;
      return;
    }
  }
  if (first && (c == 'b' || c == 'B')) {
    open(Phase::kB);
    return;
  }
  if (phase_ == Phase::kNone) {
    open(Phase::kRest);
    return;
  }
  named_.Keep(c);
  const unsigned digit = HexDigitOf(c);
  if (phase_ == Phase::kBackslash && c == 'x') {
    phase_ = Phase::kPrefix;
  } else if (digit < 16 && phase_ == Phase::kPrefix) {
    Digit(digit);
  } else if (digit < 16 && phase_ == Phase::kDigits && digits_ == 1) {
    Digit(digit);
  } else {
    phase_ = Phase::kRest;  // a third digit too: "\xd6abc" is one byte and "abc" in Python
  }
}

void FormReader::Digit(unsigned digit) {
  const std::uint32_t base = form_ == Form::kSigned ? 10 : 16;
  value_ = value_ * base + digit;  // wraps modulo 2^32
  bounded_ = std::min(bounded_ * base + digit, kBound);
  ++digits_;
  phase_ = Phase::kDigits;
}

void FormReader::EndPiece(char*& out) {
  using Kind = PieceFault::Kind;
  const Phase phase = phase_;
  const std::uint32_t value = negative_ ? 0u - value_ : value_;
  const std::uint32_t bounded = bounded_;
  const bool negative = negative_;
  const unsigned digits = digits_;
  ClearPiece();
  switch (phase) {
    case Phase::kNone:
      return;
    case Phase::kDigits:
    case Phase::kAfter:
      if (form_ == Form::kHex) {
        Name(Kind::kNoNumber, 0);  // a lone digit: half a byte
      } else if (form_ == Form::kEscape && digits != 2) {
        Name(Kind::kNoNumber, 0);
      } else if (bounded == 0) {
        Name(Kind::kZero, 0);
      } else if (bounded > (form_ != Form::kSigned ? 255u : negative ? 128u : 127u)) {
        Name(Kind::kOutOfRange, value);
      } else {
        Write(negative ? 256 - bounded : bounded, out);
      }
      return;
    case Phase::kRest:
      // Escape's more after two digits, or a list form's after its number.
      if (digits != 0 && (form_ != Form::kEscape || digits == 2) && form_ != Form::kHex) {
        Name(Kind::kTextAfterNumber, value);
      } else {
        Name(Kind::kNoNumber, 0);
      }
      return;
    default:
      Name(Kind::kNoNumber, 0);  // a sign, 0, 0x, \ or \x alone; a b before no quote
      return;
  }
}

void FormReader::Write(std::uint32_t byte, char*& out) { *out++ = static_cast<char>(byte); }

void FormReader::Name(PieceFault::Kind kind, std::uint32_t value) { named_.Name(kind, value); }

void FormReader::ClearPiece() {
  phase_ = Phase::kNone;
  negative_ = false;
  digits_ = 0;
  value_ = 0;
  bounded_ = 0;
}

}  // namespace plimsett::detail
