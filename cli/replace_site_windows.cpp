// ReplaceSite on Windows. The temporary file is marked for deletion from
// the moment it is made until it is put in place (stops.h), and put in
// place through its own handle, so that it is never without both the mark
// and a handle: however the process ends, it cannot be left behind. Paths
// go to the system through SystemPath (system_path.h), which takes them at
// any length, and platform.h's OpenPath and PathAttributes.
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cli/platform.h"
#include "cli/replace_site.h"
#include "cli/temporary_name.h"

namespace plimsett::cli {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool MarkForDeletion(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames `file` to `name`, over what is there.
bool RenameByHandle(HANDLE file, const std::wstring& name) {
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
  return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size()));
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
  const DWORD attributes = PathAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const HANDLE file = OpenPath(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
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

// A sharing violation may be another program's passing look (an indexer,
// a virus scanner): tried again after 1, 10, 20 and 40 ms, as git for
// Windows does.
template <typename Call>
bool RetriedWhileShared(Call call) {
  static constexpr DWORD kDelays[] = {1, 10, 20, 40};
  if (call()) return true;
  for (const DWORD delay : kDelays) {
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
    Sleep(delay);
    if (call()) return true;
  }
  return false;
}

}  // namespace

ReplaceSite::ReplaceSite(const std::string& path, const std::string& quoted) : quoted_(quoted) {
  const std::string target = FollowLinks(path);
  const std::size_t folderLength = FolderLength(target);
  folder_ = target.substr(0, folderLength);
  name_ = target.substr(folderLength);
}

ReplaceSite::~ReplaceSite() = default;

ReplaceSite::Existing ReplaceSite::LookUp() {
  const DWORD attributes = PathAttributes(folder_ + name_);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Existing::kNothing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    FailWith(quoted_, "replace", ErrorOf(KnownError::kIsAFolder));
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Existing::kReadOnly;
  return Existing::kWritable;
}

bool ReplaceSite::MakeTemporary(bool, TemporaryFile& file, SystemError& error) {
  // A name has at most 255 characters; the path may be of any length
  // (SystemPath). Some file systems count a name otherwise (Wine keeps
  // names in UTF-8 on the host's, three bytes for a Chinese character): a
  // name refused as too long is shortened, down to the file's own length
  // at most, which is enough wherever the file's own name fits.
  const auto fits = [&](std::string_view name) { return Characters(name) <= mostCharacters_; };
  const Naming naming =
      TryTemporaryNames(name_, fits, Utf8CharacterLength, [&](const std::string& name) {
        const HANDLE made =
            OpenPath(folder_ + name, GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                     FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (made == INVALID_HANDLE_VALUE) {
          error = LastSystemError();
          if (error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS) {
            return Attempt::kNameInUse;
          }
          if (MayBeTooLong(error.code) && Characters(name) > Characters(name_)) {
            mostCharacters_ = Characters(name) - 1;
            return Attempt::kTooLong;
          }
          return Attempt::kFailed;
        }
        MarkForDeletion(made, true);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(made), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
          error = {ERROR_TOO_MANY_OPEN_FILES};
          CloseHandle(made);
          return Attempt::kFailed;
        }
        file = {true, fd, name, made};
        return Attempt::kTaken;
      });
  if (naming == Naming::kNoneFits) error = ErrorOf(KnownError::kNameTooLong);
  if (naming == Naming::kAllInUse) error = ErrorOf(KnownError::kAllNamesTaken);
  return naming == Naming::kTaken;
}

StopTarget ReplaceSite::StopTargetOf(const TemporaryFile& file) const { return {file.handle}; }

void ReplaceSite::CopyReplaced(TemporaryFile&) {}

bool ReplaceSite::Flush(TemporaryFile& file, SystemError& error) {
  if (FlushFileBuffers(file.handle)) return true;
  error = LastSystemError();
  return false;
}

bool ReplaceSite::PutInPlace(TemporaryFile& file, SystemError& error) {
  // A relative name would be completed from the current folder, not the
  // file's.
  const std::wstring name = FullSystemPath(folder_ + name_);
  if (!MarkForDeletion(file.handle, false) ||
      !RetriedWhileShared([&] { return RenameByHandle(file.handle, name); })) {
    error = LastSystemError();
    Discard(file);
    return false;
  }
  _close(file.fd);
  file = {};
  return true;
}

void ReplaceSite::Discard(TemporaryFile& file) noexcept {
  if (!file.exists) return;
  const bool marked = MarkForDeletion(file.handle, true);
  _close(file.fd);
  if (!marked) DeleteFileW(SystemPath(folder_ + file.name).c_str());
  file = {};
}

bool ReplaceSite::FlushFolder(SystemError&) { return true; }

}  // namespace plimsett::cli
