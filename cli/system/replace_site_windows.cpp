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
// After windows.h, which it needs.
#include <aclapi.h>

#include "cli/system/platform.h"
#include "cli/system/replace_site.h"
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

namespace {

// The attributes a file keeps when replaced, as ReplaceFileW keeps them.
// Read-only never comes here (refused), and the result is new content, to
// be archived.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;

// The replaced file's access control list goes to `to`, with its
// protection from inheritance, and its owner where this process may give
// files away (an administrator). False where the list cannot be given.
bool CopySecurity(HANDLE from, HANDLE to) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    // Nothing to copy where the file system keeps none (FAT).
    return true;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION inheritance = (control & SE_DACL_PROTECTED) != 0
                                               ? PROTECTED_DACL_SECURITY_INFORMATION
                                               : UNPROTECTED_DACL_SECURITY_INFORMATION;
  const DWORD copied = SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance,
                                       nullptr, nullptr, dacl, nullptr);
  SetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
  LocalFree(descriptor);
  SetLastError(copied);
  return copied == ERROR_SUCCESS || copied == ERROR_NOT_SUPPORTED;
}

// The names of the alternate data streams of the file at `path` (a
// "downloaded from the internet" mark, for one), as ":NAME".
std::vector<std::string> AlternateStreams(const std::string& path) {
  std::vector<std::string> streams;
  WIN32_FIND_STREAM_DATA stream;
  const HANDLE search =
      FindFirstStreamW(SystemPath(path).c_str(), FindStreamInfoStandard, &stream, 0);
  // No streams, or a file system without them.
  if (search == INVALID_HANDLE_VALUE) return streams;
  do {
    const std::wstring name = stream.cStreamName;  // ":NAME:$DATA"
    if (name != L"::$DATA") streams.push_back(Narrow(name.substr(0, name.rfind(L':'))));
  } while (FindNextStreamW(search, &stream));
  FindClose(search);
  return streams;
}

bool CopyFileData(const std::string& from, const std::string& to) {
  const HANDLE in = OpenPath(from, GENERIC_READ, kShareAll, OPEN_EXISTING, 0);
  const HANDLE out = OpenPath(to, GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
  bool copied = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE;
  char buffer[16 * 1024];
  DWORD got = 0;
  DWORD put = 0;
  while (copied && (copied = ReadFile(in, buffer, sizeof buffer, &got, nullptr)) && got > 0) {
    copied = WriteFile(out, buffer, got, &put, nullptr) && put == got;
  }
  const DWORD error = GetLastError();
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  SetLastError(error);
  return copied;
}

}  // namespace

// What ReplaceFileW would keep of the replaced file: attributes, creation
// time, access control list, owner where allowed, alternate data streams.
// (ReplaceFileW itself works by name, on a closed file: the temporary
// file would be without its handle and its deletion mark meanwhile.)
void ReplaceSite::CopyReplaced(TemporaryFile& file) {
  const HANDLE old =
      OpenPath(folder_ + name_, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, OPEN_EXISTING, 0);
  if (old == INVALID_HANDLE_VALUE) FailWithLastError(quoted_, "read the attributes of");
  FILE_BASIC_INFO facts{};
  bool copied = GetFileInformationByHandleEx(old, FileBasicInfo, &facts, sizeof facts);
  if (copied) {
    FILE_BASIC_INFO kept{};
    kept.CreationTime = facts.CreationTime;
    kept.FileAttributes = (facts.FileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    copied = SetFileInformationByHandle(file.handle, FileBasicInfo, &kept, sizeof kept);
  }
  copied = copied && CopySecurity(old, file.handle);
  const DWORD error = GetLastError();
  CloseHandle(old);
  if (!copied) FailWith(quoted_, "copy the attributes of", {error});

  const std::vector<std::string> streams = AlternateStreams(folder_ + name_);
  if (streams.empty()) return;
  // A file marked for deletion opens no more, its streams neither: the mark
  // is lifted while they are copied, and the stops held meanwhile.
  const StopsHeld held;
  bool streamsCopied = MarkForDeletion(file.handle, false);
  for (std::size_t i = 0; streamsCopied && i < streams.size(); ++i) {
    streamsCopied = CopyFileData(folder_ + name_ + streams[i], folder_ + file.name + streams[i]);
  }
  const DWORD streamError = GetLastError();
  MarkForDeletion(file.handle, true);
  if (!streamsCopied) FailWith(quoted_, "copy the alternate data streams of", {streamError});
}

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
