// Names and text as they cross between bytesettext and Windows, which
// speaks UTF-16. Inside the program a file name is bytes, on Windows in
// WTF-8: UTF-8, where a UTF-16 surrogate that Windows allows alone in a
// name (NTFS names are any 16-bit units) is written as UTF-8 would write
// the code point. So every name the system gives turns into bytes and back
// into the very same name, and every other name is plain UTF-8.
//
// These conversions are portable code, so that they are tested on every
// build; only cli/system/system_path_windows.cpp hands their results to the
// system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plimsett::cli {

// UTF-16 as WTF-8. Never fails: a lone surrogate keeps its code point.
std::string NarrowFromUtf16(std::u16string_view wide);

// WTF-8 as UTF-16, the reverse of NarrowFromUtf16. Each byte that is no
// part of a well-formed sequence (no name from the command line holds
// one) becomes U+FFFD.
std::u16string WidenToUtf16(std::string_view narrow);

// How many bytes at the end of `text` start a UTF-8 sequence that `text`
// cuts off (0 to 3): what a stream carries over to its next piece.
std::size_t CutUtf8Sequence(std::string_view text);

// The name in the form that Windows takes at any length (the "\\?\" form,
// which the system passes on without parsing it): "C:\dir\f" gives
// "\\?\C:\dir\f", "\\server\share\f" gives "\\?\UNC\server\share\f".
// `full` must be a full path as GetFullPathNameW gives it (backslashes,
// no "." or ".." parts): that is the one place the system parses a name.
// A name already in that form, a device name ("\\.\COM1") and anything
// else stay as they are.
std::u16string LongPathForm(std::u16string_view full);

// Whether `path`'s last part names an alternate data stream of a file
// ("notes.txt:extra", "C:notes.txt:extra", "notes.txt::$DATA"): a colon
// past the drive's. Such a name is no file to put another file in the
// place of (a stream can be renamed only to another stream of its file).
bool NamesAStream(std::string_view path);

}  // namespace plimsett::cli
