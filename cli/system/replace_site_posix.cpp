// ReplaceSite on Linux and other POSIX systems. The folder is held open and
// the temporary file made and renamed relative to it, so only names count
// against the system's limits, never the folder's path.
//
// Where the file system has them (Linux's O_TMPFILE), the temporary file
// has no name at all until the result is complete: it is linked into the
// folder under a temporary name (through /proc/self/fd) and renamed over
// the file at once, so that not even SIGKILL or a power cut can leave it
// behind. Elsewhere it is made under its temporary name from the start.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/system/replace_site.h"
#include "cli/temporary_name.h"

namespace plimsett::cli {

namespace {

std::string ReadLink(const std::string& path, const std::string& quoted) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) FailWithLastError(quoted, "follow the link");
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(2 * target.size());
  }
}

// Follows symbolic links from `path` to what is not one, or to nothing: a
// link that points nowhere yet gets its file created, as `>` would do.
std::string FollowLinks(std::string path, const std::string& quoted) {
  for (int hops = 0;; ++hops) {
    struct stat facts {};
    if (lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return path;
    if (hops == 40) FailWith(quoted, "follow the links of", {ELOOP});
    std::string target = ReadLink(path, quoted);
    const std::size_t slash = path.rfind('/');
    if (!target.starts_with('/') && slash != std::string::npos) {
      target.insert(0, path, 0, slash + 1);
    }
    path = std::move(target);
  }
}

// File names are bytes here, mostly UTF-8: cutting one never splits a
// character, which some file systems would refuse.
std::size_t Utf8CharacterLength(std::string_view rest) {
  std::size_t length = 1;
  while (length < rest.size() && (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

ReplaceSite::ReplaceSite(const std::string& path, const std::string& quoted) : quoted_(quoted) {
  const std::string target = FollowLinks(path, quoted_);
  const std::size_t slash = target.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  folderFd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) FailWithLastError(quoted_, "create");
}

ReplaceSite::~ReplaceSite() {
  if (folderFd_ >= 0) close(folderFd_);
}

ReplaceSite::Existing ReplaceSite::LookUp() {
  struct stat old {};
  if (fstatat(folderFd_, name_.c_str(), &old, 0) != 0) return Existing::kNothing;
  if ((old.st_mode & 0222) == 0 || faccessat(folderFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    return Existing::kReadOnly;
  }
  replacedFacts_ = true;
  ownerUid_ = old.st_uid;
  ownerGid_ = old.st_gid;
  mode_ = old.st_mode & 07777;
  return Existing::kWritable;
}

bool ReplaceSite::MakeTemporary(bool replacing, TemporaryFile& file, SystemError& error) {
  // A new file is private until it has the old one's owner and mode.
  const mode_t mode = replacing ? 0600 : 0666;
#ifdef O_TMPFILE
  // Linked later through /proc/self/fd, which must be there to see.
  const int unnamed = openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    if (access(ProcPathOf(unnamed).c_str(), F_OK) == 0) {
      file = {true, unnamed, {}, nullptr};
      return true;
    }
    close(unnamed);
  }
#endif
  long nameMax = fpathconf(folderFd_, _PC_NAME_MAX);
  if (nameMax <= 0 || nameMax > NAME_MAX) nameMax = NAME_MAX;
  const auto fits = [&](std::string_view name) {
    return name.size() <= static_cast<std::size_t>(nameMax);
  };
  const Naming naming =
      TryTemporaryNames(name_, fits, Utf8CharacterLength, [&](const std::string& name) {
        const int fd =
            openat(folderFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
          file = {true, fd, name, nullptr};
          return Attempt::kTaken;
        }
        error = LastSystemError();
        return errno == EEXIST ? Attempt::kNameInUse : Attempt::kFailed;
      });
  if (naming == Naming::kNoneFits) error = ErrorOf(KnownError::kNameTooLong);
  if (naming == Naming::kAllInUse) error = ErrorOf(KnownError::kAllNamesTaken);
  return naming == Naming::kTaken;
}

StopTarget ReplaceSite::StopTargetOf(const TemporaryFile& file) const {
  // A file without a name goes with the process.
  return {file.name.empty() ? -1 : folderFd_, file.name.c_str()};
}

void ReplaceSite::CopyReplaced(TemporaryFile& file) {
  if (!replacedFacts_) return;
  struct stat made {};
  if (fstat(file.fd, &made) == 0 && (made.st_uid != ownerUid_ || made.st_gid != ownerGid_)) {
    // Only root may give a file away; an owner may still pass on the group
    // if it is one of theirs. Where neither is allowed, the new file stays
    // this process's own, as any file it makes.
    const bool given = fchown(file.fd, ownerUid_, ownerGid_) == 0 ||
                       fchown(file.fd, static_cast<uid_t>(-1), ownerGid_) == 0;
    static_cast<void>(given);
  }
  // After fchown, which clears the set-user-ID and set-group-ID bits.
  if (fchmod(file.fd, mode_) != 0) FailWithLastError(quoted_, "copy the permissions of");
}

bool ReplaceSite::Flush(TemporaryFile& file, SystemError& error) {
  // A file with a name is closed here; one without stays open until it has
  // one. Some file systems (NFS) report write errors only at close.
  const bool flushed =
      fsync(file.fd) == 0 && (!file.name.empty() ? close(std::exchange(file.fd, -1)) == 0 : true);
  if (!flushed) error = LastSystemError();
  return flushed;
}

bool ReplaceSite::PutInPlace(TemporaryFile& file, SystemError& error) {
  if (file.name.empty()) {
    // Linked under a temporary name first: a link cannot replace a file.
    const std::string procPath = ProcPathOf(file.fd);
    const Naming naming = TryTemporaryNames(
        name_, [](std::string_view name) { return name.size() <= NAME_MAX; }, Utf8CharacterLength,
        [&](const std::string& name) {
          if (linkat(AT_FDCWD, procPath.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.name = name;
            return Attempt::kTaken;
          }
          error = LastSystemError();
          return errno == EEXIST ? Attempt::kNameInUse : Attempt::kFailed;
        });
    if (naming != Naming::kTaken) {
      if (naming == Naming::kAllInUse) error = ErrorOf(KnownError::kAllNamesTaken);
      Discard(file);
      return false;
    }
    if (close(std::exchange(file.fd, -1)) != 0) {
      error = LastSystemError();
      Discard(file);
      return false;
    }
  }
  if (renameat(folderFd_, file.name.c_str(), folderFd_, name_.c_str()) != 0) {
    error = LastSystemError();
    Discard(file);
    return false;
  }
  file = {};
  return true;
}

void ReplaceSite::Discard(TemporaryFile& file) noexcept {
  if (file.fd >= 0) close(file.fd);
  if (file.exists && !file.name.empty()) unlinkat(folderFd_, file.name.c_str(), 0);
  file = {};
}

bool ReplaceSite::FlushFolder(SystemError& error) {
  // Some file systems cannot flush a folder.
  if (fsync(folderFd_) == 0 || errno == EINVAL) return true;
  error = LastSystemError();
  return false;
}

}  // namespace plimsett::cli
