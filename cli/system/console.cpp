/*
 * On Windows, console handles are wrapped so that output bytes, in UTF-8 or the ANSI code page,
 * are converted to UTF-16 and written with WriteConsoleW, and typed input is read with
 * ReadConsoleW and handed to TypedText. The factories return null wherever a handle or path is not
 * a console, and the caller then uses the stream as bytes. A Write may hold back an unfinished
 * character until a later Write or Finish. WriteMessage chooses UTF-16 or raw bytes for standard
 * error. Elsewhere every factory returns null and messages go out as bytes.
 */
#include "cli/system/console.h"

#include <cerrno>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "cli/failure.h"
#include "cli/system/system_answers.h"
#include "cli/system/system_names.h"
#include "cli/system/system_path.h"
#else
#include <unistd.h>
#endif

namespace plimsett::cli {

#ifdef _WIN32

namespace {

// Null and INVALID_HANDLE_VALUE are tested before GetConsoleMode, because _get_osfhandle gives
// INVALID_HANDLE_VALUE for a descriptor that is not open; GetConsoleMode succeeds only on a
// console handle.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The console takes at most this many characters a call (some versions of
// Windows refuse much more than 64 KiB at once).
constexpr std::size_t kMostPerCall = 8192;

// Advances by what the console reports as written, not by the piece asked for, so a short write
// goes on from where it stopped. A write of 0 would loop forever, so it fails as
// ERROR_WRITE_FAULT. Example: 8193 units with a high surrogate at index 8191 go out as 8191 units,
// then 2.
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

// The buffer holds one UTF-16 unit per byte. A failed conversion returns 0, which leaves the
// result empty rather than negative-sized.
std::wstring FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), size);
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

class WindowsConsole : public Console {
 public:
  // Only an owned handle is closed, so the standard output handle outlives the Console.
  WindowsConsole(HANDLE handle, TextCodePage codePage, bool owned = false)
      : handle_(handle), codePage_(codePage), owned_(owned) {}
  ~WindowsConsole() override {
    if (owned_) CloseHandle(handle_);
  }

  // The last `cut` bytes are an unfinished character as the cut functions find it, and they stay
  // in carried_ for the next call. Example: 5 bytes with cut 2 write 3 and keep 2. The kept bytes
  // are kept even when the write fails.
  bool Write(const char* data, std::size_t size) override {
    carried_.append(data, size);
    const std::string_view text(carried_);
    const std::size_t cut =
        codePage_ == TextCodePage::kUtf8
            ? CutUtf8Sequence(text)
            : CutAnsiCharacter(text, GetACP(), [](unsigned codePage, unsigned char byte) {
                return IsDBCSLeadByteEx(codePage, byte) != FALSE;
              });
    const bool written = WriteWide(handle_, Converted(text.substr(0, text.size() - cut)));
    carried_.erase(0, carried_.size() - cut);
    return written;
  }

  // Writes the leftover bytes even though they form no whole character, leaving the conversion to
  // decide how they show.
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
  bool owned_;
  std::string carried_;  // a cut character, then the bytes of a call
};

}  // namespace

std::unique_ptr<Console> Console::ForStandardOutput(TextCodePage codePage) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(1));
  if (!IsConsole(handle)) return nullptr;
  return std::make_unique<WindowsConsole>(handle, codePage);
}

std::unique_ptr<Console> Console::ForPath(const std::string& path, TextCodePage codePage) {
  const std::wstring given = Wide(path);
  // Both the name as given and its full form go to NamesTheConsole, so CON and a path such as a
  // folder plus CON can both be recognised.
  const std::wstring full = FullSystemPath(path);
  if (!NamesTheConsole(
          std::u16string_view(reinterpret_cast<const char16_t*>(given.data()), given.size()),
          std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()))) {
    return nullptr;
  }
  // CON opens for one direction only, and a console handle answers
  // GetConsoleMode only where it may be read: the screen is opened anew.
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (!IsConsole(screen)) {
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    // A process with no console (started detached, or by a service) has no
    // screen to write to. The name is no file's either: as one, CONOUT$
    // would become a file of that name in the current folder.
    throw Failure(kExitInputOutput, "cannot open " + QuoteName(path) +
                                        ": the name means the console's screen, and this "
                                        "program runs without a console");
  }
  return std::make_unique<WindowsConsole>(screen, codePage, true);
}

namespace {

class WindowsConsoleInput : public ConsoleInput {
 public:
  WindowsConsoleInput(HANDLE handle, TextCodePage codePage, const std::string& name)
      : handle_(handle), typed_(codePage, GetACP(), name, WideCharToMultiByte) {}

  // Loops until TypedText holds bytes or the input has ended, so a read that yields no convertible
  // text, or one cut by Ctrl+C, does not return 0 and look like the end.
  long Read(char* buffer, std::size_t size) override {
    while (typed_.empty() && !ended_) {
      wchar_t wide[4096];
      DWORD got = 0;
      // GetLastError is read whether or not the call succeeds, so it is cleared first so that
      // ClassifyRead never sees an earlier error.
      SetLastError(ERROR_SUCCESS);
      const bool read =
          ReadConsoleW(handle_, wide, static_cast<DWORD>(std::size(wide)), &got, nullptr);
      const DWORD error = GetLastError();
      switch (ClassifyRead(read, got, error, FILE_TYPE_CHAR, true, [] { return false; })) {
        case ReadOutcome::kData:
          // Add returning false ends the input, and later calls only drain what TypedText still
          // holds.
          ended_ = !typed_.Add(std::wstring_view(wide, got));
          break;
        case ReadOutcome::kEnd:
        case ReadOutcome::kNothing:  // no console's answer
          ended_ = true;
          break;
        case ReadOutcome::kInterrupted:
          // The console handler is ending the process; should it not, the
          // input goes on.
          Sleep(10);
          break;
        case ReadOutcome::kFailed:
          SetLastError(error);
          return -1;
      }
    }
    return static_cast<long>(typed_.Take(buffer, size));
  }

 private:
  HANDLE handle_;
  TypedText typed_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<ConsoleInput> ConsoleInput::For(int fd, TextCodePage codePage,
                                                const std::string& name) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (!IsConsole(handle)) return nullptr;
  return std::make_unique<WindowsConsoleInput>(handle, codePage, name);
}

// A console gets the whole line as UTF-16; anything else gets the bytes through _write, stopping
// silently at the first write that puts nothing.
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
std::unique_ptr<Console> Console::ForPath(const std::string&, TextCodePage) { return nullptr; }
std::unique_ptr<ConsoleInput> ConsoleInput::For(int, TextCodePage, const std::string&) {
  return nullptr;
}

// A write interrupted by a signal before putting anything is tried again; any other failure, or a
// write of 0, drops the rest.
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
