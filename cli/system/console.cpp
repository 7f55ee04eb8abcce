#include "cli/system/console.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "cli/system/system_names.h"
#include "cli/system/system_path.h"
#else
#include <unistd.h>
#endif

namespace plimsett::cli {

#ifdef _WIN32

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The console takes at most this many characters a call (some versions of
// Windows refuse much more than 64 KiB at once).
constexpr std::size_t kMostPerCall = 8192;

bool WriteWide(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    std::size_t piece = text.size() < kMostPerCall ? text.size() : kMostPerCall;
    // A surrogate pair is not cut in two.
    if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF) --piece;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr)) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

std::wstring FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), size);
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

// How many bytes at the end of `bytes`, whose start is the start of a
// character, are the lead byte of a double-byte character cut off.
std::size_t CutAnsiCharacter(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (IsDBCSLeadByte(static_cast<BYTE>(bytes[at]))) {
      if (at + 1 == bytes.size()) return 1;
      at += 2;
    } else {
      ++at;
    }
  }
  return 0;
}

class WindowsConsole : public Console {
 public:
  WindowsConsole(HANDLE handle, TextCodePage codePage) : handle_(handle), codePage_(codePage) {}

  bool Write(const char* data, std::size_t size) override {
    carried_.append(data, size);
    const std::string_view text(carried_);
    const std::size_t cut =
        codePage_ == TextCodePage::kUtf8 ? CutUtf8Sequence(text) : CutAnsiCharacter(text);
    const bool written = WriteWide(handle_, Converted(text.substr(0, text.size() - cut)));
    carried_.erase(0, carried_.size() - cut);
    return written;
  }

  bool Finish() override {
    const bool written = WriteWide(handle_, Converted(carried_));
    carried_.clear();
    return written;
  }

 private:
  std::wstring Converted(std::string_view bytes) const {
    return codePage_ == TextCodePage::kUtf8 ? Wide(bytes) : FromAnsi(bytes);
  }

  HANDLE handle_;
  TextCodePage codePage_;
  std::string carried_;  // a cut character, then the bytes of a call
};

}  // namespace

std::unique_ptr<Console> Console::ForStandardOutput(TextCodePage codePage) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(1));
  if (!IsConsole(handle)) return nullptr;
  return std::make_unique<WindowsConsole>(handle, codePage);
}

void WriteMessage(std::string_view line) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(2));
  if (IsConsole(handle)) {
    WriteWide(handle, Wide(line));
    return;
  }
  while (!line.empty()) {
    const int put = _write(2, line.data(), static_cast<unsigned>(line.size()));
    if (put <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(put));
  }
}

#else

std::unique_ptr<Console> Console::ForStandardOutput(TextCodePage) { return nullptr; }

void WriteMessage(std::string_view line) {
  while (!line.empty()) {
    const ssize_t put = write(2, line.data(), line.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    line.remove_prefix(static_cast<std::size_t>(put));
  }
}

#endif

}  // namespace plimsett::cli
