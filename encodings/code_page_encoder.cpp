#include "encodings/code_page_encoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "encodings/ascii_runs.h"

namespace plimsett::encodings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The surrogate whose three bytes (as a field's text is handed over)
// begin `bytes`, or 0.
char32_t LoneSurrogate(std::string_view bytes) {
  if (bytes.size() < 3) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || (byte(2) & 0xC0) != 0x80) return 0;
  return 0xD000 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
}

// Whether `bytes` are the start of a lone surrogate's three, cut off: a
// chunk's last two bytes (the first of them, ED, alone is the start of a
// sequence all the same).
bool LoneSurrogateStart(std::string_view bytes) {
  return bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) == 0xED &&
         static_cast<unsigned char>(bytes[1]) >= 0xA0 &&
         static_cast<unsigned char>(bytes[1]) <= 0xBF;
}

}  // namespace

bool CodePageEncoder::Passes(std::string_view chunk) {
  // ASCII with no zero: one pass over it does for the UTF-8 check, the
  // search for a field's zeros, the conversion and the count (a byte-set
  // text is all such ASCII). A zero goes the general way.
  if (carriedSize_ > 0 || !codePage_.AsciiAsItIs() ||
      detail::PlainAsciiPrefix(reinterpret_cast<const unsigned char*>(chunk.data()),
                               chunk.size()) != chunk.size()) {
    return false;
  }
  fed_ += chunk.size();
  characters_ += chunk.size();
  return true;
}

CodePageEncoder::Result CodePageEncoder::Fail(Fault::Kind kind, std::string_view bytes,
                                              std::uint64_t offset) {
  Result result;
  result.faulted = true;
  result.fault.kind = kind;
  result.fault.bytes = bytes;
  result.fault.offset = offset;
  result.fault.number = ++characters_;
  if (kind == Fault::Kind::kNoForm) result.fault.character = FirstCharacter(bytes);
  if (kind == Fault::Kind::kLoneSurrogate) result.fault.character = LoneSurrogate(bytes);
  return result;
}

CodePageEncoder::Result CodePageEncoder::NotUtf8(std::string_view bytes, std::size_t length,
                                                 std::uint64_t offset) {
  if (reading_.loneSurrogates && LoneSurrogate(bytes) != 0) {
    return Fail(Fault::Kind::kLoneSurrogate, bytes.substr(0, 3), offset);
  }
  return Fail(Fault::Kind::kNotUtf8, bytes.substr(0, length), offset);
}

CodePageEncoder::Result CodePageEncoder::Read(std::string_view chunk, char* out, bool last) {
  fed_ += chunk.size();
  rest_ = chunk;
  last_ = last;
  scanned_ = false;
  return Continue(out);
}

CodePageEncoder::Result CodePageEncoder::Characters(std::string_view text, std::size_t zero,
                                                    std::uint64_t offset, char*& o,
                                                    std::size_t& read) {
  if (reading_.skipByteOrderMark && offset == 0 && text.starts_with(kByteOrderMark)) {
    read = kByteOrderMark.size();
    return {};
  }
  const std::string_view before = text.substr(0, zero);
  const Converted converted = codePage_.form().FromUtf8(before, o);
  o += converted.written;  // what came before a refused character, if one is
  read = std::min(converted.refusedAt, before.size());
  if (reading_.asField && read > 0) characters_ += CountUtf8Characters(before.substr(0, read));
  if (converted.refusedAt != kNothingRefused) {
    const std::string_view character =
        text.substr(read, Utf8Length(static_cast<unsigned char>(text[read])));
    read += character.size();
    return Fail(Fault::Kind::kNoForm, character, offset + read - character.size());
  }
  if (zero != std::string_view::npos) {
    ++read;
    return Fail(Fault::Kind::kZero, text.substr(zero, 1), offset + zero);
  }
  return {};
}

CodePageEncoder::Result CodePageEncoder::Complete(char*& o) {
  // The bytes carried start a sequence, and four bytes hold any: the chunk's
  // first bytes join them where they are.
  const std::size_t carried = carriedSize_;
  const std::size_t more = std::min(rest_.size(), sizeof carried_ - carried);
  std::memcpy(carried_ + carried, rest_.data(), more);
  const std::string_view unit(carried_, carried + more);
  const std::uint64_t offset = fed_ - rest_.size() - carried;  // of unit[0]
  const Utf8Scan scan = ScanUtf8(unit);
  if (scan.valid == 0 && (scan.stop == Utf8Scan::Stop::kIncomplete ||
                          (reading_.loneSurrogates && LoneSurrogateStart(unit)))) {
    // Still cut off: the chunk is too short to complete it.
    carriedSize_ += more;
    rest_.remove_prefix(more);
    return {};
  }
  std::size_t read = 0;
  Result result;
  if (scan.valid == 0) {
    result = NotUtf8(unit, scan.length, offset);
    read = result.fault.bytes.size();
  } else {
    const std::string_view character =
        unit.substr(0, Utf8Length(static_cast<unsigned char>(unit[0])));
    result = Characters(character, std::string_view::npos, offset, o, read);
  }
  if (read >= carried) {
    rest_.remove_prefix(read - carried);
    carriedSize_ = 0;
    return result;
  }
  // A sequence's start holds every byte carried, but a lone surrogate's
  // start may be none: its second byte is read again.
  std::memcpy(faultBytes_, unit.data(), read);
  result.fault.bytes = std::string_view(faultBytes_, read);
  carriedSize_ = carried - read;
  std::memmove(carried_, carried_ + read, carriedSize_);
  return result;
}

CodePageEncoder::Result CodePageEncoder::Continue(char* out) {
  char* o = out;
  Result result;
  if (carriedSize_ > 0 && !rest_.empty()) result = Complete(o);
  while (!result.faulted && carriedSize_ == 0 && !rest_.empty()) {
    if (!scanned_) {
      scan_ = ScanUtf8(rest_);
      scanned_ = true;
      if (reading_.asField) zeroAhead_ = rest_.substr(0, scan_.valid).find('\0');
    }
    const std::uint64_t offset = fed_ - rest_.size();
    if (scan_.valid > 0) {
      std::size_t read = 0;
      result = Characters(rest_.substr(0, scan_.valid), zeroAhead_, offset, o, read);
      rest_.remove_prefix(read);
      scan_.valid -= read;
      if (result.faulted && result.fault.kind == Fault::Kind::kZero) {
        zeroAhead_ = rest_.substr(0, scan_.valid).find('\0');
      } else if (zeroAhead_ != std::string_view::npos) {
        zeroAhead_ -= read;
      }
    } else if (scan_.stop == Utf8Scan::Stop::kIncomplete ||
               (reading_.loneSurrogates && !last_ && LoneSurrogateStart(rest_))) {
      // Waits for the next chunk.
      std::memcpy(carried_, rest_.data(), rest_.size());
      carriedSize_ = rest_.size();
      rest_ = {};
    } else {
      result = NotUtf8(rest_, scan_.length, offset);
      rest_.remove_prefix(result.fault.bytes.size());
      scanned_ = false;
    }
  }
  if (!result.faulted && last_ && carriedSize_ > 0) {
    // The end cuts off what is carried: a sequence is one fault, as is
    // each byte of a lone surrogate's start (what the input read whole
    // names).
    const Utf8Scan scan = ScanUtf8(std::string_view(carried_, carriedSize_));
    const std::size_t length = scan.stop == Utf8Scan::Stop::kInvalid ? scan.length : carriedSize_;
    std::memcpy(faultBytes_, carried_, length);
    result =
        Fail(Fault::Kind::kNotUtf8, std::string_view(faultBytes_, length), fed_ - carriedSize_);
    carriedSize_ -= length;
    std::memmove(carried_, carried_ + length, carriedSize_);
  }
  result.written = static_cast<std::size_t>(o - out);
  return result;
}

namespace {

[[noreturn]] void Refuse(const CodePage& codePage, const CodePageEncoder::Fault& fault) {
  Refusal refusal;
  refusal.codePage = codePage.number();
  refusal.offset = fault.offset;
  if (fault.kind == CodePageEncoder::Fault::Kind::kNoForm) {
    refusal.kind = Refusal::Kind::kNoForm;
    refusal.character = fault.character;
  } else {
    refusal.kind = Refusal::Kind::kNotUtf8;
    refusal.bytes = std::string(fault.bytes);
  }
  throw Unconvertible(std::move(refusal));
}

}  // namespace

std::string_view CodePageEncoder::EncodeOrPass(std::string_view chunk, char* out) {
  if (Passes(chunk)) return chunk;
  const Result result = Read(chunk, out, false);
  if (result.faulted) Refuse(codePage_, result.fault);
  return std::string_view(out, result.written);
}

std::size_t CodePageEncoder::Encode(std::string_view chunk, char* out) {
  return CopiedTo(EncodeOrPass(chunk, out), out);
}

void CodePageEncoder::Finish() {
  char none[1];
  const Result result = Read({}, none, true);
  if (result.faulted) Refuse(codePage_, result.fault);
}

}  // namespace plimsett::encodings
