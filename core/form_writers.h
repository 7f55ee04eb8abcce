// The inner loops of writing bytes in the forms other than decimal (whose
// loop is comma_numbers.h): each byte's text with the separator before it,
// from a table, and for processors with AVX2 or AVX-512 thirty-two or
// sixty-four bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/forms.h"

namespace plimsett::detail {

// Writes each byte of [in, end) in a form, each with the separator that
// comes before it, to `out` and returns the end of what it wrote. Nothing
// is stored past that end, so room for exactly those bytes is enough.
using FormWriter = char* (*)(const std::uint8_t* in, const std::uint8_t* end, char* out);

// The fastest writer of this machine for `form` (not decimal).
FormWriter FastestFormWriter(Form form);
// The portable writer, a table entry a byte.
FormWriter PortableFormWriter(Form form);
// The AVX2 and AVX-512 writers, or nullptr where the build, the processor
// or the form has none.
FormWriter Avx2FormWriter(Form form);
FormWriter Avx512FormWriter(Form form);

// The first byte of a text, without the separator before it; returns the
// end of what it wrote, and stores nothing past it.
char* WriteFirstInForm(Form form, std::uint8_t b, char* out);

// The most bytes a byte takes in `form`, its separator included.
std::size_t MostPerByte(Form form);

// The length of what the form writes for `n` bytes at `p`, or
// ResultTooLarge past `limit`.
std::size_t LengthInForm(Form form, const std::uint8_t* p, std::size_t n, std::size_t limit);

}  // namespace plimsett::detail
