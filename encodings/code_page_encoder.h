// UTF-8 to a code page's bytes, chunk by chunk: the one encoder of
// bytesettext --code-page and of the page. It keeps a UTF-8 sequence cut by
// a chunk boundary for the next chunk, and stops at each fault: bytes that
// are no UTF-8, or a character that has no form in the code page. Over
// that one step go two short loops: the strict one refuses the first fault
// (bytesettext encode), the lenient one writes `?` (63) for it, as a field
// of the window gives a text that it cannot hold to a program of the code
// page, and names it (the page; bytesettext decode, for its byte-set text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "encodings/code_page.h"
#include "encodings/utf8.h"

namespace plimsett::encodings {

class CodePageEncoder {
 public:
  // How the text is read.
  struct Reading {
    // A UTF-8 byte-order mark at the very start is no text (a file's).
    bool skipByteOrderMark = true;
    // The text is as a field holds it (the page's): a zero, which no field
    // holds, is a fault of its own, and each fault is numbered in
    // characters.
    bool asField = false;
    // A lone surrogate, which a field can hold, comes as its three bytes
    // (ED A0-BF 80-BF, as the page hands it over) and is one fault.
    bool loneSurrogates = false;
  };

  explicit CodePageEncoder(CodePage& codePage) : CodePageEncoder(codePage, Reading{}) {}
  CodePageEncoder(CodePage& codePage, Reading reading) : codePage_(codePage), reading_(reading) {}

  // Most bytes a call writes for a chunk of `n` bytes (all calls on that
  // chunk together).
  std::size_t MaxOutput(std::size_t n) const { return codePage_.MaxEncoded(n); }

  struct Fault {
    enum class Kind { kNotUtf8, kNoForm, kLoneSurrogate, kZero };
    Kind kind = Kind::kNotUtf8;
    // As they stand in the text (kNotUtf8: begun in an earlier chunk,
    // maybe). The view lasts until the next call.
    std::string_view bytes;
    char32_t character = 0;    // kNoForm, kLoneSurrogate
    std::uint64_t offset = 0;  // of its first byte, counted from the first byte fed
    std::uint64_t number = 0;  // Reading::asField: its character's number, from 1
  };
  using Result = ConversionStep<Fault>;

  // ---- The step (ConversionStep). `last`: the input ends with the chunk,
  // so a sequence it cuts off is a fault.
  Result Read(std::string_view chunk, char* out, bool last);
  Result Continue(char* out);

  // ---- Strict: the first fault stops the conversion (Unconvertible).
  std::size_t Encode(std::string_view chunk, char* out);
  // The same, returning the bytes; but where `chunk` is its own bytes in
  // the code page (all ASCII, in a code page that keeps ASCII as it is,
  // and no sequence waiting for it), nothing is written: `chunk` itself is
  // handed back.
  std::string_view EncodeOrPass(std::string_view chunk, char* out);
  // The input ended: refuses a sequence cut off by its end.
  void Finish();

  // ---- Lenient: each fault becomes one `?`, but a zero, which is left
  // out, and `named(fault)` is told of it. Returns the bytes, or `chunk`
  // itself as EncodeOrPass does.
  template <typename Named>
  std::string_view EncodeReplacing(std::string_view chunk, bool last, char* out, Named named) {
    if (Passes(chunk)) return chunk;
    char* o = out;
    Result result = Read(chunk, o, last);
    for (;;) {
      o += result.written;
      if (!result.faulted) return std::string_view(out, static_cast<std::size_t>(o - out));
      named(static_cast<const Fault&>(result.fault));
      if (result.fault.kind != Fault::Kind::kZero) *o++ = '?';
      result = Continue(o);
    }
  }

 private:
  // Whether `chunk` is its own bytes in the code page; if so it is taken as
  // read.
  bool Passes(std::string_view chunk);
  Result Fail(Fault::Kind kind, std::string_view bytes, std::uint64_t offset);
  // The bytes at the start of `bytes` that are no UTF-8, `length` of them as
  // the scan found; a field's lone surrogate is one fault of three.
  Result NotUtf8(std::string_view bytes, std::size_t length, std::uint64_t offset);
  // The sequence carried from the chunk before, completed from the first
  // bytes of the chunk.
  Result Complete(char*& o);
  // Whole, well-formed characters of `text` (at `offset`), a zero at `zero`
  // (npos: none), up to the first that has no form, or the zero. Sets how
  // many bytes of `text` it read, the fault's included.
  Result Characters(std::string_view text, std::size_t zero, std::uint64_t offset, char*& o,
                    std::size_t& read);

  CodePage& codePage_;
  const Reading reading_;
  std::uint64_t fed_ = 0;         // bytes of every chunk so far
  std::uint64_t characters_ = 0;  // Reading::asField: characters read so far
  std::string_view rest_;         // of the chunk at hand, not yet read
  bool last_ = false;
  // How far rest_ is known to be well formed, and what comes there (found
  // once for the chunk, so that going on after a fault looks at no byte
  // again).
  Utf8Scan scan_;
  bool scanned_ = false;
  // Reading::asField: where the next zero is in that stretch.
  std::size_t zeroAhead_ = std::string_view::npos;
  // A sequence cut off at the end of a chunk: it comes just before rest_.
  // Completed, and a fault's bytes that began in it, where it lies.
  char carried_[4] = {};
  std::size_t carriedSize_ = 0;
  char faultBytes_[4] = {};  // a fault's bytes that were carried and are no more
};

}  // namespace plimsett::encodings
