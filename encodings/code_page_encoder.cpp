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

}  // namespace

bool CodePageEncoder::Passes(std::string_view chunk) {
  if (carriedSize_ > 0 || !codePage_.AsciiAsItIs()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  // A field's text must hold no zero either: one pass over it does for the
  // UTF-8 check, the search for zeros, the conversion and the count (a
  // byte-set text is all such ASCII).
  if (reading_.asField ? detail::PlainAsciiPrefix(p, chunk.size()) != chunk.size()
                       : !detail::AllAscii(p, chunk.size())) {
    return false;
  }
  fed_ += chunk.size();
  characters_ += chunk.size();
  return true;
}

CodePageEncoder::Result CodePageEncoder::Fail(Fault::Kind kind, std::string_view bytes,
                                              std::uint64_t offset, std::size_t written) {
  Result result;
  result.written = written;
  result.faulted = true;
  result.fault.kind = kind;
  result.fault.bytes = bytes;
  result.fault.offset = offset;
  result.fault.number = ++characters_;
  if (kind == Fault::Kind::kNoForm) result.fault.character = FirstCharacter(bytes);
  if (kind == Fault::Kind::kLoneSurrogate) result.fault.character = LoneSurrogate(bytes);
  return result;
}

CodePageEncoder::Result CodePageEncoder::Read(std::string_view chunk, char* out, bool last) {
  fed_ += chunk.size();
  rest_ = chunk;
  last_ = last;
  scanned_ = false;
  return Continue(out);
}

CodePageEncoder::Result CodePageEncoder::Complete(char*& o) {
  // The bytes carried start a sequence, and four bytes hold any.
  char unit[4];
  const std::size_t carried = carriedSize_;
  const std::size_t more = std::min(rest_.size(), sizeof unit - carried);
  std::memcpy(unit, carried_, carried);
  std::memcpy(unit + carried, rest_.data(), more);
  const std::uint64_t offset = fed_ - rest_.size() - carried;  // of unit[0]
  const Utf8Scan scan = ScanUtf8(std::string_view(unit, carried + more));
  if (scan.valid == 0 && scan.stop == Utf8Scan::Stop::kIncomplete) {
    // Still cut off: the chunk is too short to complete it.
    std::memcpy(carried_ + carried, rest_.data(), more);
    carriedSize_ += more;
    rest_.remove_prefix(more);
    return {};
  }
  carriedSize_ = 0;
  if (scan.valid == 0) {
    // No sequence: its longest start holds every byte carried.
    std::size_t length = scan.length;
    Fault::Kind kind = Fault::Kind::kNotUtf8;
    if (reading_.loneSurrogates && LoneSurrogate(std::string_view(unit, carried + more)) != 0) {
      kind = Fault::Kind::kLoneSurrogate;
      length = 3;
    }
    std::memcpy(faultBytes_, unit, length);
    rest_.remove_prefix(length - carried);
    return Fail(kind, std::string_view(faultBytes_, length), offset, 0);
  }
  const std::size_t length = Utf8Length(static_cast<unsigned char>(unit[0]));
  rest_.remove_prefix(length - carried);
  const std::string_view character(unit, length);
  if (reading_.skipByteOrderMark && offset == 0 && character == kByteOrderMark) return {};
  char bytes[8];
  const Converted converted = codePage_.form().FromUtf8(character, bytes);
  if (converted.refusedAt != kNothingRefused) {
    std::memcpy(faultBytes_, unit, length);
    return Fail(Fault::Kind::kNoForm, std::string_view(faultBytes_, length), offset, 0);
  }
  std::memcpy(o, bytes, converted.written);
  o += converted.written;
  ++characters_;
  return {};
}

CodePageEncoder::Result CodePageEncoder::Characters(std::string_view text, std::uint64_t offset,
                                                    char*& o) {
  const auto take = [&](std::size_t n) {
    rest_.remove_prefix(n);
    scan_.valid -= n;
    if (zeroAhead_ != std::string_view::npos) zeroAhead_ -= n;
  };
  if (reading_.skipByteOrderMark && offset == 0 && text.starts_with(kByteOrderMark)) {
    take(kByteOrderMark.size());
    return {};
  }
  const std::size_t zero = zeroAhead_;
  text = text.substr(0, zero);
  const Converted converted = codePage_.form().FromUtf8(text, o);
  o += converted.written;  // what came before a refused character, if one is
  const std::size_t taken = std::min(converted.refusedAt, text.size());
  if (reading_.asField) characters_ += CountUtf8Characters(text.substr(0, taken));
  const std::string_view at = rest_.substr(taken);
  take(taken);
  if (converted.refusedAt != kNothingRefused) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(at[0]));
    take(length);
    return Fail(Fault::Kind::kNoForm, at.substr(0, length), offset + taken, 0);
  }
  if (zero != std::string_view::npos) {
    take(1);
    zeroAhead_ = rest_.substr(0, scan_.valid).find('\0');
    return Fail(Fault::Kind::kZero, at.substr(0, 1), offset + taken, 0);
  }
  return {};
}

CodePageEncoder::Result CodePageEncoder::Continue(char* out) {
  char* o = out;
  const auto written = [&] { return static_cast<std::size_t>(o - out); };
  const auto faulted = [&](Result result) {
    result.written = written();
    return result;
  };
  if (carriedSize_ > 0 && !rest_.empty()) {
    const Result completed = Complete(o);
    if (completed.faulted) return faulted(completed);
  }
  while (carriedSize_ == 0 && !rest_.empty()) {
    if (!scanned_) {
      scan_ = ScanUtf8(rest_);
      scanned_ = true;
      if (reading_.asField) zeroAhead_ = rest_.substr(0, scan_.valid).find('\0');
    }
    const std::uint64_t offset = fed_ - rest_.size();
    if (scan_.valid > 0) {
      const Result result = Characters(rest_.substr(0, scan_.valid), offset, o);
      if (result.faulted) return faulted(result);
      continue;
    }
    if (scan_.stop == Utf8Scan::Stop::kIncomplete) {  // waits for the next chunk
      std::memcpy(carried_, rest_.data(), rest_.size());
      carriedSize_ = rest_.size();
      rest_ = {};
      break;
    }
    // Bytes that are no UTF-8; a field's lone surrogate is one fault.
    std::size_t length = scan_.length;
    Fault::Kind kind = Fault::Kind::kNotUtf8;
    if (reading_.loneSurrogates && LoneSurrogate(rest_) != 0) {
      kind = Fault::Kind::kLoneSurrogate;
      length = 3;
    }
    const std::string_view bytes = rest_.substr(0, length);
    rest_.remove_prefix(length);
    scanned_ = false;
    return faulted(Fail(kind, bytes, offset, 0));
  }
  if (last_ && carriedSize_ > 0) {
    const std::size_t size = carriedSize_;
    std::memcpy(faultBytes_, carried_, size);
    carriedSize_ = 0;
    return faulted(Fail(Fault::Kind::kNotUtf8, std::string_view(faultBytes_, size),
                        fed_ - rest_.size() - size, 0));
  }
  Result result;
  result.written = written();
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
