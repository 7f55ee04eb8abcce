// ReplacedFile on Linux and other POSIX systems. The folder is held open
// and the temporary file created and renamed relative to it, so only names
// count against the system's limits, never the folder's path.
#include <climits>
#include <csignal>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/failure.h"
#include "cli/replaced_file.h"
#include "cli/temporary_name.h"

namespace plimsett::cli {

namespace {

// The signals that stop the process by default and that a user, a terminal
// or the system sends to stop it. SIGPIPE and SIGXFSZ are ignored instead,
// so that they come back as write errors (see PrepareProcess).
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM,
                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

// What a stop signal's handler removes: the folder and the temporary
// file's name in it. Both change only while the stop signals are held back,
// so a handler never sees them half written.
int g_stopFolder = -1;
char g_stopName[NAME_MAX + 1];

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

// Async-signal-safe calls only.
extern "C" void RemoveTemporaryAndStop(int signal) {
  if (g_stopFolder >= 0) unlinkat(g_stopFolder, g_stopName, 0);
  // SA_RESETHAND has put back the default action and SA_NODEFER left the
  // signal unblocked: the process ends here as the signal would have ended
  // it, and its exit status says so.
  raise(signal);
}

void CatchStopSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const int signal : kStopSignals) {
    struct sigaction action {};
    // A signal ignored from the start (nohup) stays ignored.
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = RemoveTemporaryAndStop;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    action.sa_mask = StopSignalSet();
    sigdelset(&action.sa_mask, signal);
    sigaction(signal, &action, nullptr);
  }
}

// Holds the stop signals back while it lives, so that making, renaming or
// removing the temporary file and telling the handler about it happen as
// one step as far as a handler can tell.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    const sigset_t set = StopSignalSet();
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

void RemoveOnStop(int folderFd, const std::string& name) {
  std::memcpy(g_stopName, name.c_str(), name.size() + 1);
  g_stopFolder = folderFd;
}

void KeepOnStop() { g_stopFolder = -1; }

std::string ReadLink(const std::string& path, const std::string& quoted) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) FailWithErrno(quoted, "follow the link");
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
    if (hops == 40) {
      errno = ELOOP;
      FailWithErrno(quoted, "follow the links of");
    }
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

}  // namespace

ReplacedFile::ReplacedFile(const std::string& path) : quoted_("'" + path + "'") {
  const std::string target = FollowLinks(path, quoted_);
  const std::size_t slash = target.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name_.empty()) {
    errno = EISDIR;
    FailWithErrno(quoted_, "create");
  }
  folderFd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) FailWithErrno(quoted_, "create");

  try {
    struct stat old {};
    const bool replacing = fstatat(folderFd_, name_.c_str(), &old, 0) == 0;
    // Read-only by its mode even to root, who may write anything: a file
    // made read-only was made so to keep it.
    if (replacing &&
        ((old.st_mode & 0222) == 0 || faccessat(folderFd_, name_.c_str(), W_OK, AT_EACCESS) != 0)) {
      throw Failure(kExitInputOutput, quoted_ + " is read-only; it was left as it was");
    }

    long nameMax = fpathconf(folderFd_, _PC_NAME_MAX);
    if (nameMax <= 0 || nameMax > NAME_MAX) nameMax = NAME_MAX;
    const auto fits = [&](std::string_view name) {
      return name.size() <= static_cast<std::size_t>(nameMax);
    };
    CatchStopSignals();
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100 && !created_; ++attempt) {
      const std::string name =
          TemporaryName(name_, static_cast<std::uint32_t>(random()), fits, Utf8CharacterLength);
      if (name.empty()) {
        errno = ENAMETOOLONG;
        break;
      }
      // A new file is private until it has the old one's owner and mode.
      const StopSignalsHeld held;
      const int fd = openat(folderFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            replacing ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      fd_ = fd;
      temporary_ = name;
      created_ = true;
      RemoveOnStop(folderFd_, temporary_);
    }
    if (!created_) FailWithErrno(quoted_, "create a temporary file beside");

    if (replacing) {
      struct stat made {};
      if (fstat(fd_, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
        // Only root may give a file away; an owner may still pass on the
        // group if it is one of theirs. Where neither is allowed, the new
        // file stays this process's own, as any file it makes.
        const bool given = fchown(fd_, old.st_uid, old.st_gid) == 0 ||
                           fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
        static_cast<void>(given);
      }
      // After fchown, which clears the set-user-ID and set-group-ID bits.
      if (fchmod(fd_, old.st_mode & 07777) != 0) {
        FailWithErrno(quoted_, "copy the permissions of");
      }
    }
  } catch (...) {
    Discard();
    throw;
  }
}

ReplacedFile::~ReplacedFile() { Discard(); }

void ReplacedFile::Discard() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (created_ && !committed_) {
    const StopSignalsHeld held;
    unlinkat(folderFd_, temporary_.c_str(), 0);
    KeepOnStop();
    created_ = false;
  }
  if (folderFd_ >= 0) close(folderFd_);
  folderFd_ = -1;
}

void ReplacedFile::Commit() {
  // The data reaches the disk before the new name does, so that a crash
  // right after cannot leave an empty or partial file in the old one's
  // place. A full disk may show only here or at close.
  if (fsync(fd_) != 0) FailWithErrno(quoted_, "write");
  if (close(std::exchange(fd_, -1)) != 0) FailWithErrno(quoted_, "write");
  {
    const StopSignalsHeld held;
    if (renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str()) != 0) {
      FailWithErrno(quoted_, "replace");
    }
    committed_ = true;
    KeepOnStop();
  }
  // And then the new name itself. Some file systems cannot flush a folder.
  if (fsync(folderFd_) != 0 && errno != EINVAL) {
    throw Failure(kExitInputOutput, quoted_ + " holds the result, but its folder could not be " +
                                        "flushed to disk: " + std::strerror(errno));
  }
}

}  // namespace plimsett::cli
