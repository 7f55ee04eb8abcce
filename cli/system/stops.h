// What happens when the program is stopped from outside, in one place: which
// stops remove the temporary file of a replaced output (every signal whose
// default action ends the process but SIGKILL, which nothing can catch; on
// Windows Ctrl+C, Ctrl+Break and the console closing), and how a closed pipe
// or the file size limit come back as errors instead of killing the process
// (SIGPIPE and SIGXFSZ are ignored), and how a broken pipe then ends it.
#pragma once

#include <functional>
#include <thread>

#ifndef _WIN32
#include <csignal>
#endif

namespace plimsett::cli {

// Call first thing.
void SetStopPolicy();

// The one temporary file a stop removes: on POSIX systems its folder (an
// open descriptor) and name, copied; on Windows its handle, which is marked
// for deletion.
struct StopTarget {
#ifdef _WIN32
  void* handle = nullptr;
#else
  int folder = -1;
  const char* name = nullptr;
#endif
};

// Each is called while the stops are held (StopsHeld), together with the
// step that makes the file or ends it, so that a stop sees the file either
// there and registered or gone.
void RemoveOnStop(const StopTarget& target);
void KeepOnStop();

// Holds the stops back while it lives: on POSIX systems the signals are
// blocked on the calling thread; on Windows the console handler waits for
// it, and once the handler has run, waits for ever (the process is ending).
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t saved_;
#endif
};

// Starts a thread that takes no stop from outside, so that the main
// thread, which holds the stops where it must, takes every one: on POSIX
// systems the signals are blocked on the new thread for good, but for
// those of a fault it makes itself. (A Windows console handler runs on a
// thread of its own anyway.)
std::thread StartThreadWithoutStops(std::function<void()> run);

// Ends the process as a write to a pipe whose reader has gone ends `cat` or
// `sort`: silently, by SIGPIPE (exit status 141 in a shell). Windows has no
// such signal: the process exits with 141 there, as git for Windows does.
// Only for output that is written through, never a replaced file, so there
// is no temporary file to remove.
[[noreturn]] void EndByBrokenPipe();

}  // namespace plimsett::cli
