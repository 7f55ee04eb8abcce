// A code page's bytes to UTF-8, chunk by chunk: the one decoder of
// bytesettext --code-page and of the page. It keeps a character cut by a
// chunk boundary, and the bytes a fault leaves to be read again, for the
// next chunk, and stops at each fault: bytes that are no character, and
// how many of them to read again (as encoding_rs's
// DecoderResult::Malformed says). Over that one step go two short loops:
// the strict one refuses the first fault (bytesettext), the lenient one
// writes U+FFFD for it and names it (the page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "encodings/code_page.h"

namespace plimsett::encodings {

class CodePageDecoder {
 public:
  explicit CodePageDecoder(CodePage& codePage) : codePage_(codePage) {}

  // Most bytes a call writes for a chunk of `n` bytes (all calls on that
  // chunk together).
  std::size_t MaxOutput(std::size_t n) const { return codePage_.MaxDecoded(n); }

  // Bytes that are no character: the first `bytes.size() - reread` are
  // bad, and the last `reread` may begin what comes after and are read
  // again. Their view lasts until the next call.
  struct Fault {
    std::string_view bytes;
    std::size_t reread = 0;
    std::uint64_t offset = 0;  // of the first, counted from the first byte fed
  };
  using Result = ConversionStep<Fault>;

  // ---- The step (ConversionStep). `last`: the input ends with the chunk,
  // so a character it cuts off is a fault.
  Result Read(std::string_view chunk, char* out, bool last);
  Result Continue(char* out);

  // ---- Strict: the first fault stops the conversion (Unconvertible).
  // Writes the UTF-8 of `chunk` to `out` and returns how many bytes.
  std::size_t Decode(std::string_view chunk, char* out);
  // The same, returning the UTF-8; but where `chunk` is its own UTF-8 (all
  // ASCII, in a code page that keeps ASCII as it is, and nothing waiting
  // for it), nothing is written: `chunk` itself is handed back.
  std::string_view DecodeOrPass(std::string_view chunk, char* out);
  // The input ended: refuses a character cut off by its end.
  void Finish();

  // ---- Lenient: each fault's bad bytes become U+FFFD, as a field of the
  // window shows them, and `named(bytes, offset)` is told of them. Writes
  // the UTF-8 of `chunk` to `out` (room for MaxOutput(chunk.size())) and
  // returns how many bytes.
  template <typename Named>
  std::size_t DecodeReplacing(std::string_view chunk, bool last, char* out, Named named) {
    char* o = out;
    Result result = Read(chunk, o, last);
    for (;;) {
      o += result.written;
      if (!result.faulted) return static_cast<std::size_t>(o - out);
      const Fault& fault = result.fault;
      named(fault.bytes.substr(0, fault.bytes.size() - fault.reread), fault.offset);
      std::memcpy(o, "\xEF\xBF\xBD", 3);
      o += 3;
      result = Continue(o);
    }
  }

 private:
  Result Fail(std::string_view bytes, std::size_t reread, std::uint64_t offset,
              std::size_t written);
  // The bytes carried from the chunk before, completed from the first
  // bytes of the chunk.
  Result Complete(char*& o);

  CodePage& codePage_;
  std::uint64_t fed_ = 0;  // bytes of every chunk so far
  std::string_view rest_;  // of the chunk at hand, not yet read
  bool last_ = false;
  // Bytes carried (a character cut off at a chunk's end, or bytes to read
  // again): they come just before rest_.
  char carried_[8] = {};
  std::size_t carriedSize_ = 0;
  // At the end of the chunk at hand, a lead byte that it cuts off (found
  // once for the chunk, so that going on after a fault looks at no byte
  // again).
  std::size_t cutOff_ = 0;
  bool cutOffKnown_ = false;
  char faultBytes_[8] = {};
};

}  // namespace plimsett::encodings
