// The conversion loop: the whole input, chunk by chunk, in bounded memory,
// on two threads (handoff.h): the calling thread reads and does the first
// step, a second one does the last and writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/form.h"

namespace plimsett::encodings {
class CodePage;
}

namespace plimsett::cli {

using encodings::CodePage;
class Input;
class Output;

// Both write exactly what EncodeInForm / DecodeInForm give for the whole
// input in `form` (decimal: EncodeByteSetText / DecodeByteSetText),
// whatever `chunkSize` is. They throw Failure on a read or
// write error and on a zero byte in the input, which no text holds (no
// output is written for the chunk that holds it).
//
// With a `codePage`, the text is UTF-8 outside: encode turns the input into
// the code page first; decode turns the byte-set text into the code page
// first too, as the page does (what the code page has no form for becomes
// `?`), and the bytes it reads out into UTF-8. What encode cannot convert,
// and decoded bytes that are no text of the code page, are a Failure too,
// raised as for a zero byte. `strict` decoding also refuses a piece that is
// not one byte of the form (named_piece.h). Where the input holds
// more than one of these faults, the first in it is the one raised,
// whatever `chunkSize` is.
//
// Without `strict`, DecodeStream returns, where pieces were not read as
// exactly one byte, how many and which was the first, for a warning.
void EncodeStream(Input& input, Output& output, std::size_t chunkSize, CodePage* codePage = nullptr,
                  Form form = Form::kDecimal);
std::optional<std::string> DecodeStream(Input& input, Output& output, std::size_t chunkSize,
                                        CodePage* codePage = nullptr, bool strict = false,
                                        Form form = Form::kDecimal);

}  // namespace plimsett::cli
