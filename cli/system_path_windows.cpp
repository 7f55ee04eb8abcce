#include "cli/system_path.h"

#include <windows.h>

#include "cli/system_names.h"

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

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // The system cannot complete it either: it will say why when it is used.
    if (length == 0) return wide;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  if (full.size() < kLongFrom || full.starts_with(L"\\\\.\\")) return wide;
  const std::u16string longForm =
      LongPathForm(std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()));
  return std::wstring(longForm.begin(), longForm.end());
}

}  // namespace plimsett::cli
