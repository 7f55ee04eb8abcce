// ReplaceSite on Windows. The temporary file is marked for deletion from
// the moment it is made until it is put in place (stops.h), and put in
// place through its own handle. The mark is lifted only for the calls that
// cannot do with it, one at a time (the rename, the creation of its
// streams), never while the program waits or copies: however the process
// ends, even by TerminateProcess, the file goes with its last handle. Paths
// go to the system through SystemPath (system_path.h), which takes them at
// any length, and platform.h's OpenPath and PathAttributes.
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include "cli/system/platform.h"
#include "cli/system/privilege.h"
#include "cli/system/replace_site.h"
#include "cli/system/system_answers.h"
#include "cli/system/system_names.h"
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

}  // namespace

ReplaceSite::ReplaceSite(const std::string& path, const std::string& quoted) : quoted_(quoted) {
  // Its temporary file would be a stream of a new file, and a stream can
  // be renamed only to another stream of the same file.
  if (NamesAStream(path)) {
    throw Failure(kExitInputOutput, quoted_ +
                                        " names an alternate data stream, which cannot be "
                                        "replaced in one step; nothing was written");
  }
  const std::string target = FollowLinks(path);
  const std::size_t folderLength = FolderLength(target);
  folder_ = target.substr(0, folderLength);
  name_ = target.substr(folderLength);
}

ReplaceSite::~ReplaceSite() = default;

ReplaceSite::Existing ReplaceSite::LookUp() {
  const DWORD attributes = PathAttributes(folder_ + name_);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A file the program could not look at would be replaced without what
    // it has to keep.
    const DWORD error = GetLastError();
    if (NothingAtPath(error)) return Existing::kNothing;
    throw Failure(kExitInputOutput, "cannot look up " + quoted_ + " (GetFileAttributesW: " +
                                        DescribeError({error}) + "); it was left as it was");
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    FailWith(quoted_, "replace", ErrorOf(KnownError::kIsAFolder));
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Existing::kReadOnly;
  // ReplaceFile, too, needs the right to write the file it replaces; the
  // right to delete it from its folder is not enough.
  const HANDLE probe = OpenPath(folder_ + name_, FILE_WRITE_DATA, kShareAll, OPEN_EXISTING, 0);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
  } else if (const DWORD error = GetLastError(); error == ERROR_ACCESS_DENIED) {
    // The access control list (a sharing violation is left to the rename,
    // which says so).
    throw Failure(kExitInputOutput, quoted_ + " may not be written by this user (" +
                                        DescribeError({error}) + "); it was left as it was");
  }
  return Existing::kWritable;
}

bool ReplaceSite::MakeTemporary(bool replacing, TemporaryFile& file, SystemError& error) {
  // A name has at most 255 characters; the path may be of any length
  // (SystemPath). Some file systems count a name otherwise (Wine keeps
  // names in UTF-8 on the host's, three bytes for a Chinese character): a
  // name refused as too long is shortened, down to the file's own length
  // at most, which is enough wherever the file's own name fits.
  const auto fits = [&](std::string_view name) { return Characters(name) <= mostCharacters_; };
  const Naming naming =
      TryTemporaryNames(name_, fits, Utf8CharacterLength, [&](const std::string& name) {
        // WRITE_OWNER, to give the file the replaced one's owner, where the
        // folder's inherited list grants it; the file is made without it
        // where not.
        constexpr DWORD kAccess = GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC;
        HANDLE made = OpenPath(folder_ + name, kAccess | (replacing ? WRITE_OWNER : 0),
                               FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (made == INVALID_HANDLE_VALUE && replacing && GetLastError() == ERROR_ACCESS_DENIED) {
          made =
              OpenPath(folder_ + name, kAccess, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        }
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
        // The mark is what removes the file however the process ends
        // (stops.h), and the rename lifts it (RenameRetried), which must
        // not fail then. DeleteFile itself is such a mark ("marks a file
        // for deletion on close",
        // https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-deletefilew):
        // a file system that refuses it is one where the file could not be
        // removed either. So that is refused here, before any work, and
        // the file goes by name as best it can.
        if (!MarkForDeletion(made, true)) {
          error = LastSystemError();
          CloseHandle(made);
          DeleteFileW(SystemPath(folder_ + name).c_str());
          return Attempt::kFailed;
        }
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

bool HasOwner(HANDLE file, PSID owner) {
  PSID current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &current, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool same = current != nullptr && EqualSid(current, owner);
  LocalFree(descriptor);
  return same;
}

// What keeping something of OUT stopped at: what the program was doing,
// the call that failed and its error.
struct Loss {
  const char* doing = nullptr;
  const char* call = nullptr;
  DWORD error = ERROR_SUCCESS;
};

// What the volume of `file` keeps besides the data.
struct Volume {
  VolumeKeeps streams = VolumeKeeps::kUnknown;
  VolumeKeeps accessLists = VolumeKeeps::kUnknown;
};

Volume VolumeOf(HANDLE file) {
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    return {};
  }
  const auto keeps = [&](DWORD flag) {
    return (flags & flag) != 0 ? VolumeKeeps::kYes : VolumeKeeps::kNo;
  };
  return {keeps(FILE_NAMED_STREAMS), keeps(FILE_PERSISTENT_ACLS)};
}

// The replaced file's access control list goes to `to`, with its
// protection from inheritance, and its owner where this process may give
// files away (KeepOwner). Where the list cannot be read or given, `loss`
// says what stopped it.
void CopySecurity(HANDLE from, HANDLE to, VolumeKeeps accessLists, Loss& loss) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  switch (AccessListOf(accessLists, read)) {
    case AccessList::kNone:
      if (read == ERROR_SUCCESS) LocalFree(descriptor);
      return;
    case AccessList::kUnknown:
      loss = {"read the access control list of", "GetSecurityInfo", read};
      return;
    case AccessList::kCopied:
      break;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION inheritance = (control & SE_DACL_PROTECTED) != 0
                                               ? PROTECTED_DACL_SECURITY_INFORMATION
                                               : UNPROTECTED_DACL_SECURITY_INFORMATION;
  const DWORD copied = SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance,
                                       nullptr, nullptr, dacl, nullptr);
  if (owner != nullptr) {
    std::optional<PrivilegeEnabled> restore;
    KeepOwner({[&] { return HasOwner(to, owner); },
               [&] { return restore.emplace(L"SeRestorePrivilege").changed(); },
               [&]() -> unsigned long {
                 return SetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner,
                                        nullptr, nullptr, nullptr);
               },
               [&] { restore->Restore(); }});
  }
  LocalFree(descriptor);
  if (copied != ERROR_SUCCESS && copied != ERROR_NOT_SUPPORTED) {
    loss = {"give the new file the access control list of", "SetSecurityInfo", copied};
  }
}

// The names of the alternate data streams of the file at `path` (a
// "downloaded from the internet" mark, for one), as ":NAME". False, with
// what stopped it, where they could not be listed.
bool AlternateStreams(const std::wstring& path, VolumeKeeps namedStreams,
                      std::vector<std::wstring>& streams, Loss& loss) {
  WIN32_FIND_STREAM_DATA stream;
  HANDLE search = INVALID_HANDLE_VALUE;
  unsigned long error = ERROR_SUCCESS;
  const bool listed =
      ListStreams({namedStreams,
                   [&](std::wstring& name) {
                     search = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &stream, 0);
                     if (search == INVALID_HANDLE_VALUE) return false;
                     name = stream.cStreamName;
                     return true;
                   },
                   [&](std::wstring& name) {
                     if (!FindNextStreamW(search, &stream)) return false;
                     name = stream.cStreamName;
                     return true;
                   },
                   [] { return static_cast<unsigned long>(GetLastError()); }},
                  streams, loss.call, error);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  if (!listed) {
    loss.doing = "list the alternate data streams of";
    loss.error = error;
  }
  return listed;
}

// Copies the stream at `from` to `out`; false where a call failed, named
// in `call`, with its error left as the last error.
bool CopyFileData(const std::wstring& from, HANDLE out, const char*& call) {
  const HANDLE in =
      CreateFileW(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  call = "CreateFileW";
  bool copied = in != INVALID_HANDLE_VALUE;
  char buffer[16 * 1024];
  DWORD got = 0;
  DWORD put = 0;
  while (copied) {
    call = "ReadFile";
    if (!(copied = ReadFile(in, buffer, sizeof buffer, &got, nullptr)) || got == 0) break;
    call = "WriteFile";
    copied = WriteFile(out, buffer, got, &put, nullptr) && put == got;
  }
  const DWORD error = GetLastError();
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  SetLastError(error);
  return copied;
}

// Gives the file `file` (its handle, and its name as a stream path's
// start, `newPath`) the alternate data streams `streams` of the one at
// `oldPath`; where it cannot, `loss` says what stopped it.
void CopyStreams(const std::wstring& oldPath, const std::vector<std::wstring>& streams, HANDLE file,
                 const std::wstring& newPath, Loss& loss) {
  if (streams.empty()) return;
  // A file marked for deletion opens no more, its streams neither: the
  // mark is lifted, with the stops held, only while the streams are
  // created, and is back on while their data is copied.
  std::vector<HANDLE> made;
  const char* call = nullptr;
  DWORD error = ERROR_SUCCESS;
  bool remarked = false;
  {
    const StopsHeld held;
    if (!MarkForDeletion(file, false)) call = "SetFileInformationByHandle";
    for (std::size_t i = 0; call == nullptr && i < streams.size(); ++i) {
      const HANDLE stream = CreateFileW((newPath + streams[i]).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, 0, nullptr);
      if (stream == INVALID_HANDLE_VALUE) {
        call = "CreateFileW";
      } else {
        made.push_back(stream);
      }
    }
    if (call != nullptr) error = GetLastError();
    remarked = MarkForDeletion(file, true);
  }
  for (std::size_t i = 0; call == nullptr && i < made.size(); ++i) {
    if (!CopyFileData(oldPath + streams[i], made[i], call)) {
      error = GetLastError();
    } else {
      call = nullptr;
    }
  }
  for (const HANDLE stream : made) CloseHandle(stream);
  // Where the system would not mark the file while its streams were open.
  if (!remarked) MarkForDeletion(file, true);
  if (call != nullptr) loss = {"copy the alternate data streams of", call, error};
}

}  // namespace

// What the new file keeps of the replaced one: attributes, creation time,
// alternate data streams, access control list, owner where allowed; not
// all that ReplaceFileW keeps (the short name, object ID, compression and
// encryption are the new file's own). ReplaceFileW itself works by name,
// on a closed file: the temporary file would be without its handle and
// its deletion mark meanwhile.
void ReplaceSite::CopyReplaced(TemporaryFile& file) {
  const HANDLE old =
      OpenPath(folder_ + name_, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, OPEN_EXISTING, 0);
  if (old == INVALID_HANDLE_VALUE) FailWithLastError(quoted_, "read the attributes of");
  const Volume volume = VolumeOf(old);
  Loss loss;
  FILE_BASIC_INFO facts{};
  if (!GetFileInformationByHandleEx(old, FileBasicInfo, &facts, sizeof facts)) {
    loss = {"read the attributes of", "GetFileInformationByHandleEx", GetLastError()};
  } else {
    FILE_BASIC_INFO kept{};
    kept.CreationTime = facts.CreationTime;
    kept.FileAttributes = (facts.FileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(file.handle, FileBasicInfo, &kept, sizeof kept)) {
      loss = {"give the new file the attributes of", "SetFileInformationByHandle", GetLastError()};
    }
  }
  // The streams are made before OUT's access control list and owner are
  // given: a stream is opened by name, and that open is checked against
  // the file's list under its owner. Under OUT's, GENERIC_WRITE may be
  // refused where OUT grants writing the data alone.
  // Streams are named from the full path: "a:Zone.Identifier" would be
  // drive A:.
  std::vector<std::wstring> streams;
  if (loss.call == nullptr &&
      AlternateStreams(StreamPathOf(folder_ + name_, L""), volume.streams, streams, loss)) {
    CopyStreams(StreamPathOf(folder_ + name_, L""), streams, file.handle,
                StreamPathOf(folder_ + file.name, L""), loss);
  }
  if (loss.call == nullptr) CopySecurity(old, file.handle, volume.accessLists, loss);
  CloseHandle(old);
  // What the program could not read or give would be lost with OUT.
  if (loss.call != nullptr) {
    throw Failure(kExitInputOutput, std::string("cannot ") + loss.doing + " " + quoted_ + " (" +
                                        loss.call + ": " + DescribeError({loss.error}) +
                                        "); it was left as it was");
  }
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
  // What opening OUT for deletion, as the rename must, says now (0: it
  // opened).
  const auto probe = [&]() -> DWORD {
    const HANDLE opened =
        CreateFileW(name.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(opened);
    return 0;
  };
  const RenameSteps steps{
      [&] { return probe() == ERROR_SHARING_VIOLATION; },
      [&](bool marked) { return MarkForDeletion(file.handle, marked); },
      [&] { return RenameByHandle(file.handle, name); },
      [] { return static_cast<unsigned long>(GetLastError()); },
      [](unsigned long ms) { Sleep(ms); },
  };
  unsigned long refused = 0;
  if (!RenameRetried(steps, refused)) {
    error = {RenameRefusal(refused, refused == ERROR_ACCESS_DENIED ? probe() : refused)};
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
