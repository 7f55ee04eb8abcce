// ReplacedFile on Windows. File names are WTF-8, as everywhere in this
// program, and reach the wide calls through SystemPath, which takes them
// at any length.
#include <cerrno>
#include <random>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cli/failure.h"
#include "cli/replaced_file.h"
#include "cli/system_path.h"
#include "cli/temporary_name.h"

namespace plimsett::cli {

namespace {

// The temporary file is marked for deletion from the moment it is made
// until the result is complete: however the process ends meanwhile, even
// killed outright, the system removes the file with its last handle.
bool MarkForDeletion(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Ctrl+C, Ctrl+Break and the console closing call the handler on a thread
// of its own while the main thread goes on. The lock makes the handler see
// the temporary file either open (g_stopHandle) or already gone, renamed
// or removed, never halfway; and once the handler has taken it, the main
// thread can no longer put the file in place.
CRITICAL_SECTION g_lock;
HANDLE g_stopHandle = nullptr;

BOOL WINAPI RemoveTemporaryAndStop(DWORD) {
  EnterCriticalSection(&g_lock);
  // In case the mark could not be set when the file was made.
  if (g_stopHandle != nullptr) MarkForDeletion(g_stopHandle, true);
  // The lock stays taken. The next handler, the system's own, ends the
  // process.
  return FALSE;
}

void CatchStops() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  InitializeCriticalSection(&g_lock);
  SetConsoleCtrlHandler(RemoveTemporaryAndStop, TRUE);
}

class StopsHeld {
 public:
  StopsHeld() { EnterCriticalSection(&g_lock); }
  ~StopsHeld() { LeaveCriticalSection(&g_lock); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

// The system's description of `code`, in English where it has one, as the
// C runtime's messages are.
std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    if (FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0,
                       nullptr) != 0) {
      break;
    }
  }
  if (text == nullptr) return "error " + std::to_string(code);
  std::string message = Narrow(text);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

[[noreturn]] void FailWithError(const std::string& what, const char* doing, DWORD code) {
  std::string message = std::string("cannot ") + doing + " " + what + ": " + ErrorText(code);
  // A file that another program holds open cannot be replaced.
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) {
    message += " (is it open in another program?)";
  }
  throw Failure(kExitInputOutput, message);
}

// Errors of a name that the file system finds too long, which is all some
// of them say about it.
bool MayBeTooLong(DWORD code) {
  return code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_INVALID_NAME ||
         code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND;
}

// The bytes of the UTF-8 sequence at the front of `rest`.
std::size_t Utf8CharacterLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest.empty() ? 0 : rest[0]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return length < rest.size() ? length : rest.size();
}

// Characters, as the system counts them in a name: UTF-16 units.
std::size_t Characters(std::string_view text) { return Wide(text).size(); }

// Where the folder part of `path` ends: after its last separator (no byte
// of a UTF-8 sequence is one).
std::size_t FolderLength(std::string_view path) {
  std::size_t length = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const char c = path[at];
    if (c == '\\' || c == '/' || (c == ':' && at == 1)) length = at + 1;
  }
  return length;
}

// A symbolic link or junction at `path` leads to the file it points to;
// anything else, or a link to nothing, is `path` itself.
std::string FollowLinks(const std::string& path) {
  const std::wstring systemPath = SystemPath(path);
  const DWORD attributes = GetFileAttributesW(systemPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const HANDLE file =
      CreateFileW(systemPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring target(GetFinalPathNameByHandleW(file, nullptr, 0, 0), L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
  CloseHandle(file);
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  // "\\?\C:\..." or "\\?\UNC\server\...", which SystemPath passes on.
  return Narrow(target);
}

}  // namespace

ReplacedFile::ReplacedFile(const std::string& path) : quoted_("'" + path + "'") {
  const std::string target = FollowLinks(path);
  const std::size_t folderLength = FolderLength(target);
  folder_ = target.substr(0, folderLength);
  name_ = target.substr(folderLength);
  if (name_.empty()) FailWithError(quoted_, "create", ERROR_DIRECTORY);

  const DWORD attributes = GetFileAttributesW(SystemPath(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    throw Failure(kExitInputOutput, quoted_ + " is read-only; it was left as it was");
  }

  // A name has at most 255 characters. Some file systems count a name
  // otherwise (Wine keeps names in UTF-8 on the host's, three bytes for a
  // Chinese character): a name refused as too long is shortened, down to
  // the file's own length at most, which is enough wherever the file's own
  // name fits.
  std::size_t mostCharacters = 255;
  const auto fits = [&](std::string_view name) { return Characters(name) <= mostCharacters; };

  CatchStops();
  std::mt19937 random(std::random_device{}());
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && !created_; ++attempt) {
    const std::string name =
        TemporaryName(name_, static_cast<std::uint32_t>(random()), fits, Utf8CharacterLength);
    if (name.empty()) {
      error = ERROR_FILENAME_EXCED_RANGE;
      break;
    }
    const StopsHeld held;
    const std::string temporaryPath = folder_ + name;
    const HANDLE file =
        CreateFileW(SystemPath(temporaryPath).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      if (MayBeTooLong(error) && Characters(name) > Characters(name_)) {
        mostCharacters = Characters(name) - 1;
        continue;
      }
      break;
    }
    MarkForDeletion(file, true);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      error = ERROR_TOO_MANY_OPEN_FILES;
      CloseHandle(file);
      DeleteFileW(SystemPath(temporaryPath).c_str());
      break;
    }
    fd_ = fd;
    temporary_ = name;
    created_ = true;
    g_stopHandle = file;
  }
  if (!created_) FailWithError(quoted_, "create a temporary file beside", error);
}

ReplacedFile::~ReplacedFile() { Discard(); }

void ReplacedFile::Discard() noexcept {
  if (!created_) return;
  const StopsHeld held;
  g_stopHandle = nullptr;
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (!committed_) DeleteFileW(SystemPath(folder_ + temporary_).c_str());
  created_ = false;
}

void ReplacedFile::Commit() {
  // The data reaches the disk before the new name does, so that a crash
  // right after cannot leave an empty or partial file in the old one's
  // place.
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (!FlushFileBuffers(file)) FailWithError(quoted_, "write", GetLastError());
  const StopsHeld held;
  if (!MarkForDeletion(file, false)) FailWithError(quoted_, "keep the result for", GetLastError());
  g_stopHandle = nullptr;
  const int closed = _close(fd_);
  fd_ = -1;
  const std::string temporaryPath = folder_ + temporary_;
  if (closed != 0) {
    DeleteFileW(SystemPath(temporaryPath).c_str());
    created_ = false;
    FailWithErrno(quoted_, "write");
  }
  // The C runtime's rename() does not replace an existing file.
  if (!MoveFileExW(SystemPath(temporaryPath).c_str(), SystemPath(folder_ + name_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(SystemPath(temporaryPath).c_str());
    created_ = false;
    FailWithError(quoted_, "replace", error);
  }
  committed_ = true;
}

}  // namespace plimsett::cli
