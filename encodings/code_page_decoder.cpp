/*
 * Decodes a code page's bytes to UTF-8 one chunk at a time. Read takes a new chunk and hands off
 * to Continue, which first finishes any character carried over from the chunk before (Complete).
 * It then lets the form convert the rest, up to a fault or up to a cut-off tail that it carries
 * forward. After a fault the caller calls Continue again on the same chunk, and rest_ and carried_
 * hold the position between those calls. Decode, DecodeOrPass and Finish throw Unconvertible at
 * the first fault, and only Finish refuses a character that the end of the input cuts off.
 */
#include "encodings/code_page_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "encodings/ascii_runs.h"

namespace plimsett::encodings {

CodePageDecoder::Result CodePageDecoder::Read(std::string_view chunk, char* out, bool last) {
  fed_ += chunk.size();
  rest_ = chunk;
  last_ = last;
  // The cut-off tail depends on the new chunk, so it is found once, on this chunk's first
  // Continue.
  cutOffKnown_ = false;
  return Continue(out);
}

CodePageDecoder::Result CodePageDecoder::Fail(std::string_view bytes, std::size_t reread,
                                              std::uint64_t offset, std::size_t written) {
  Result result;
  result.written = written;
  result.faulted = true;
  result.fault = {bytes, reread, offset};
  return result;
}

CodePageDecoder::Result CodePageDecoder::Complete(char*& o) {
  CodePageForm& form = codePage_.form();
  // The bytes carried begin a character of four bytes at the most, so four
  // more hold the rest of it.
  char unit[8];
  const std::size_t carried = carriedSize_;
  const std::size_t more = std::min(rest_.size(), std::size_t{4});
  std::memcpy(unit, carried_, carried);
  std::memcpy(unit + carried, rest_.data(), more);
  std::string_view joined(unit, carried + more);
  // The joined unit may itself end inside a character; dropping a lone lead byte keeps ToUtf8 from
  // reading past it.
  joined.remove_suffix(form.CutOff(joined));
  // ToUtf8 writes up to three bytes for each byte of the unit.
  char text[3 * sizeof unit];  // the room, which `o` may lack
  const DecodeStep step = form.ToUtf8(joined, text);
  std::memcpy(o, text, step.written);
  o += step.written;
  // fed_ counts bytes through the end of the chunk. For example, with fed_ 10, four bytes in rest_
  // and one carried, unit[0] is at offset 5.
  const std::uint64_t offset = fed_ - rest_.size() - carried;  // of unit[0]
  // Where the next character begins, counted in the unit.
  const std::size_t next = step.read + step.bad - step.reread;
  if (step.bad == 0 && step.read < carried) {
    // Still cut off: the chunk is too short to complete it.
    carriedSize_ = carried + more - step.read;
    std::memcpy(carried_, unit + step.read, carriedSize_);
    rest_.remove_prefix(more);
    return {};
  }
  if (next >= carried) {
    rest_.remove_prefix(next - carried);
    carriedSize_ = 0;
  } else {  // bytes carried are read again
    carriedSize_ = carried - next;
    std::memmove(carried_, carried_ + next, carriedSize_);
  }
  if (step.bad == 0) return {};
  // The unit is local to this call, so the fault's view needs a copy that outlives it.
  std::memcpy(faultBytes_, unit + step.read, step.bad);
  // Continue replaces the written count of 0 with the full count of its call.
  return Fail(std::string_view(faultBytes_, step.bad), step.reread, offset + step.read, 0);
}

CodePageDecoder::Result CodePageDecoder::Continue(char* out) {
  char* o = out;
  const auto written = [&] { return static_cast<std::size_t>(o - out); };
  if (carriedSize_ > 0 && !rest_.empty()) {
    Result completed = Complete(o);
    if (completed.faulted) {
      completed.written = written();
      return completed;
    }
  }
  if (carriedSize_ == 0 && !rest_.empty()) {
    CodePageForm& form = codePage_.form();
    if (!cutOffKnown_) {
      cutOff_ = form.CutOff(rest_);
      cutOffKnown_ = true;
    }
    // With cutOff_ left out, ToUtf8 never sees a lone lead byte at the end.
    const DecodeStep step = form.ToUtf8(rest_.substr(0, rest_.size() - cutOff_), o);
    o += step.written;
    const std::uint64_t offset = fed_ - rest_.size() + step.read;
    if (step.bad != 0) {
      const std::string_view bad = rest_.substr(step.read, step.bad);
      // The reread bytes stay in rest_, so the next Continue converts them first.
      rest_.remove_prefix(step.read + step.bad - step.reread);
      return Fail(bad, step.reread, offset, written());
    }
    // What is left is a character the end cuts off: it waits for the next
    // chunk.
    rest_.remove_prefix(step.read);
    std::memcpy(carried_, rest_.data(), rest_.size());
    carriedSize_ = rest_.size();
    rest_ = {};
  }
  // Nothing more is coming, so whatever is still carried is a character the end cut off.
  if (last_ && carriedSize_ > 0) {
    const std::size_t size = carriedSize_;
    std::memcpy(faultBytes_, carried_, size);
    carriedSize_ = 0;
    return Fail(std::string_view(faultBytes_, size), 0, fed_ - rest_.size() - size, written());
  }
  Result result;
  result.written = written();
  return result;
}

namespace {

[[noreturn]] void Refuse(const CodePage& codePage, const CodePageDecoder::Fault& fault) {
  Refusal refusal;
  refusal.kind = Refusal::Kind::kNoCharacter;
  refusal.codePage = codePage.number();
  refusal.offset = fault.offset;
  refusal.bytes = std::string(fault.bytes);
  throw Unconvertible(std::move(refusal));
}

}  // namespace

std::string_view CodePageDecoder::DecodeOrPass(std::string_view chunk, char* out) {
  // Carried bytes would have to be joined with the chunk, so the pass is taken only when nothing
  // is carried.
  if (carriedSize_ == 0 && codePage_.AsciiAsItIs() &&
      detail::AllAscii(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size())) {
    fed_ += chunk.size();
    return chunk;
  }
  const Result result = Read(chunk, out, false);
  if (result.faulted) Refuse(codePage_, result.fault);
  return std::string_view(out, result.written);
}

std::size_t CodePageDecoder::Decode(std::string_view chunk, char* out) {
  return CopiedTo(DecodeOrPass(chunk, out), out);
}

void CodePageDecoder::Finish() {
  char none[1];
  // An empty last chunk: only carried bytes can fault here, and nothing is written to `none`.
  const Result result = Read({}, none, true);
  if (result.faulted) Refuse(codePage_, result.fault);
}

}  // namespace plimsett::encodings
