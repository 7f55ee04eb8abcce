#include "cli/system/system_path.h"

#include <windows.h>

#include "cli/system/system_names.h"

namespace plimsett::cli {

namespace {

// CreateDirectoryW's limit, the lowest of the calls that take a path.
constexpr std::size_t kLongFrom = MAX_PATH - 12;

}  // namespace

std::wstring Wide(std::string_view narrow) {
  const std::u16string wide = WidenToUtf16(narrow);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view wide) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return NarrowFromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

namespace {

// The system's own forms, which it takes as they are.
bool TakenAsIs(std::wstring_view wide) {
  return wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\");
}

// `wide` completed to a full path by the system; empty where it cannot.
std::wstring Completed(const std::wstring& wide) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    const bool whole = length < full.size();
    full.resize(length);
    if (whole) return full;
  }
}

// A full path in the form the calls take at any length, where it needs it.
std::wstring TakenAtAnyLength(const std::wstring& full) {
  if (full.size() < kLongFrom) return full;
  const std::u16string longForm = LongPathForm(
      std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()));
  return std::wstring(longForm.begin(), longForm.end());
}

}  // namespace

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (TakenAsIs(wide)) return wide;
  const std::wstring full = Completed(wide);
  // One the system cannot complete either goes as written: the call will
  // say what is wrong with it. So do devices ("NUL" gives "\\.\NUL").
  if (full.size() < kLongFrom || full.starts_with(L"\\\\.\\")) return wide;
  return TakenAtAnyLength(full);
}

std::wstring FullSystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (TakenAsIs(wide)) return wide;
  const std::wstring full = Completed(wide);
  return full.empty() ? wide : TakenAtAnyLength(full);
}

std::wstring StreamPathOf(std::string_view path, std::wstring_view stream) {
  const std::wstring full = FullSystemPath(path);
  const std::u16string longForm = LongPathForm(
      std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()));
  return std::wstring(longForm.begin(), longForm.end()) + std::wstring(stream);
}

}  // namespace plimsett::cli
