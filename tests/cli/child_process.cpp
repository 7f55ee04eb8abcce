#include "tests/cli/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/temp_dir.h"

extern char** environ;

namespace plimsett::cli_test {

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
  return {ends[0], ends[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A resource limit for one child. posix_spawn has no attribute for it, so
// the parent lowers its own soft limit while it starts the child and puts
// it back at once.
class ChildLimit {
 public:
  ChildLimit(int resource, long value) : resource_(resource), active_(value >= 0) {
    if (!active_) return;
    if (getrlimit(resource_, &saved_) != 0) Fail("getrlimit");
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(value);
    if (setrlimit(resource_, &limited) != 0) Fail("setrlimit");
  }
  ~ChildLimit() {
    if (active_) setrlimit(resource_, &saved_);
  }

 private:
  int resource_;
  bool active_;
  rlimit saved_{};
};

// Signals that a child inherits as ignored: the parent ignores them while
// it starts the child.
class SignalsIgnored {
 public:
  explicit SignalsIgnored(const std::vector<int>& signals) {
    for (const int signal : signals) saved_.push_back({signal, std::signal(signal, SIG_IGN)});
  }
  ~SignalsIgnored() {
    for (const auto& [signal, handler] : saved_) std::signal(signal, handler);
  }

 private:
  std::vector<std::pair<int, void (*)(int)>> saved_;
};

pid_t Spawn(const Launch& launch, const std::string& memoryReport, int stdinFd, int stdoutFd,
            int stderrFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (launch.stdinPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, launch.stdinPath.c_str(), O_RDONLY, 0);
  }
  if (launch.stdoutTo == StandardOutput::kFile || launch.stdoutTo == StandardOutput::kAppendFile) {
    const int append = launch.stdoutTo == StandardOutput::kAppendFile ? O_APPEND : 0;
    posix_spawn_file_actions_addopen(&actions, 1, launch.stdoutPath.c_str(), O_WRONLY | append, 0);
  } else if (launch.stdoutTo == StandardOutput::kClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  }
  if (launch.stderrClosed) {
    posix_spawn_file_actions_addclose(&actions, 2);
  } else {
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  }
  if (!launch.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());
  }

  // The child starts with SIGPIPE and SIGXFSZ at their defaults, whatever
  // the test process does with them, so a program that forgets to handle a
  // closed pipe or the file size limit really dies of it here.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> words;
  if (!memoryReport.empty()) words = {PEAK_MEMORY_PROBE_PROGRAM, memoryReport};
  words.push_back(BYTESETTEXT_PROGRAM);
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The added variables come first: getenv takes the first of a name.
  std::vector<std::string> variables(launch.environment);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);

  pid_t pid = 0;
  int error = 0;
  {
    // The child starts with SIGXFSZ at its default action, as from a shell
    // after `ulimit -f`: it is killed at the limit unless it turns the
    // signal into a write error itself. A signal that dumps core (SIGQUIT)
    // leaves no core file behind.
    const ChildLimit fileSize(RLIMIT_FSIZE, launch.fileSizeLimit);
    const ChildLimit coreSize(RLIMIT_CORE, 0);
    const SignalsIgnored ignored(launch.ignoredSignals);
    const mode_t savedUmask = launch.umask >= 0 ? ::umask(static_cast<mode_t>(launch.umask)) : 0;
    error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    if (launch.umask >= 0) ::umask(savedUmask);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    Fail("posix_spawn");
  }
  return pid;
}

// Moves bytes in both directions until the child has closed its end of
// every pipe, never blocking on one pipe while the child waits on another.
void Pump(const Source& source, int& stdinFd, int& stdoutFd, int& stderrFd, const Sink& onOut,
          std::string& err) {
  std::string_view pending;
  std::vector<char> buffer(64 * 1024);
  while (stdinFd >= 0 || stdoutFd >= 0 || stderrFd >= 0) {
    pollfd fds[3] = {{stdinFd, POLLOUT, 0}, {stdoutFd, POLLIN, 0}, {stderrFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if (stdinFd >= 0 && fds[0].revents != 0) {
      if (pending.empty()) pending = source();
      if (pending.empty()) {
        CloseFd(stdinFd);
      } else {
        const ssize_t put =
            write(stdinFd, pending.data(), std::min<std::size_t>(pending.size(), buffer.size()));
        if (put >= 0) {
          pending.remove_prefix(static_cast<std::size_t>(put));
        } else if (errno != EAGAIN && errno != EINTR) {
          CloseFd(stdinFd);  // the child has stopped reading
        }
      }
    }
    const auto drain = [&](int& fd, short revents, const Sink& to) {
      if (fd < 0 || revents == 0) return;
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got > 0) {
        to(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      } else if (got == 0 || errno != EINTR) {
        CloseFd(fd);
      }
    };
    drain(stdoutFd, fds[1].revents, onOut);
    drain(stderrFd, fds[2].revents, [&](std::string_view piece) { err.append(piece); });
  }
}

}  // namespace

Result RunProgram(const Launch& launch) {
  // Writing to a child that has stopped reading must not end the test.
  std::signal(SIGPIPE, SIG_IGN);

  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  if (launch.stdoutTo == StandardOutput::kClosedPipe) CloseFd(out.read);
  fcntl(in.write, F_SETFL, O_NONBLOCK);

  const TempDir reportDir;
  const std::string memoryReport = launch.measurePeakMemory ? reportDir.PathOf("peak") : "";
  const pid_t pid = Spawn(launch, memoryReport, in.read, out.write, err.write);
  if (launch.started) launch.started(pid);
  CloseFd(in.read);
  if (!launch.stdinPath.empty()) CloseFd(in.write);
  CloseFd(out.write);
  CloseFd(err.write);

  Result result;
  bool given = false;
  const Source once = [&]() -> std::string_view {
    if (given) return {};
    given = true;
    return launch.input;
  };
  const Sink collect = [&](std::string_view piece) { result.out.append(piece); };
  Pump(launch.source ? launch.source : once, in.write, out.read, err.read,
       launch.sink ? launch.sink : collect, result.err);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (!memoryReport.empty()) result.peakMemoryKiB = std::stol(reportDir.Read("peak"));
  return result;
}

Result RunProgram(std::vector<std::string> arguments, std::string input) {
  Launch launch;
  launch.arguments = std::move(arguments);
  launch.input = std::move(input);
  return RunProgram(launch);
}

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace plimsett::cli_test
