// Where bytesettext's names meet Windows: every call that takes a file name
// gets it from SystemPath, every name or text the system gives back goes
// through Narrow. Nothing else in the program sees a wide string.
#pragma once
#ifdef _WIN32

#include <string>
#include <string_view>

namespace plimsett::cli {

// WTF-8 (see cli/system/system_names.h) as the wide string the system takes.
std::wstring Wide(std::string_view narrow);
// The system's wide string as WTF-8.
std::string Narrow(std::wstring_view wide);

// `path` as the wide calls take it at any length. A path whose full form
// is shorter than the limit of the calls that create folders (MAX_PATH - 12)
// goes to the system as written, so the system reads it as any other
// program's; a longer one, relative or not, goes in its "\\?\" form, which
// takes up to 32,767 characters: completed to a full path by the system
// (the current folder, that of another drive for "D:name", "." and ".."
// parts, "/" for "\"), then given the prefix. Device names ("NUL",
// "\\.\pipe\...") and names already in the "\\?\" form stay as they are.
std::wstring SystemPath(std::string_view path);

// `path` completed to a full path, as calls take it that would not
// complete it from the current folder (a rename by handle), in its "\\?\"
// form where it is long.
std::wstring FullSystemPath(std::string_view path);

// The stream `stream` (":NAME", or empty for the file itself) of the file
// at `path`, named from the file's full path in its "\\?\" form, which
// takes a colon as the stream's and no other way: "a" + ":NAME" as written
// would be the file NAME on drive A:.
std::wstring StreamPathOf(std::string_view path, std::wstring_view stream);

}  // namespace plimsett::cli

#endif
