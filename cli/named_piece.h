// How decode names a piece that it does not read as exactly one byte of
// its form: --strict refuses the first and names it; without --strict the
// pieces are counted, and the first is named in a warning. Where decimal's
// pieces look like another form, the message names the --form that reads
// them.
#pragma once

#include <string>

#include "core/form.h"
#include "core/piece_faults.h"

namespace plimsett::encodings {
class CodePage;
}

namespace plimsett::cli {

// "the piece 'x' at offset 3 is not one byte: it holds no number". With
// `codePage` (decode --code-page), the text was UTF-8 and is read in the
// code page's bytes: the piece is shown in UTF-8 and placed by the
// character it begins at, counted from 1 as the page counts them; without
// one, by its offset from 0.
std::string DescribePiece(const PieceFault& fault, Form form, encodings::CodePage* codePage);

// "; the text looks like Java's signed bytes: --form signed reads it" where
// `looksLike` is a form other than decimal; nothing where it is decimal.
std::string FormHintText(Form looksLike);

}  // namespace plimsett::cli
