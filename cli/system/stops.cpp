#include "cli/system/stops.h"

#include "cli/failure.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace plimsett::cli {

#ifdef _WIN32

namespace {

// The temporary file is marked for deletion from the moment it is made until
// the result is complete, so however the process ends meanwhile, even
// killed outright, the system removes the file with its last handle. The
// handler marks it again in case the mark could not be set.
//
// Ctrl+C, Ctrl+Break and the console closing call the handler on a thread
// of its own while the main thread goes on. The lock makes the handler see
// the temporary file either open (g_stopHandle) or already renamed or
// removed, never halfway; and once the handler has taken it, the main
// thread can no longer put the file in place.
CRITICAL_SECTION g_lock;
HANDLE g_stopHandle = nullptr;

BOOL WINAPI RemoveTemporaryAndStop(DWORD) {
  EnterCriticalSection(&g_lock);
  if (g_stopHandle != nullptr) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(g_stopHandle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  // The lock stays taken. The next handler, the system's own, ends the
  // process.
  return FALSE;
}

}  // namespace

void SetStopPolicy() {
  InitializeCriticalSection(&g_lock);
  SetConsoleCtrlHandler(RemoveTemporaryAndStop, TRUE);
}

void RemoveOnStop(const StopTarget& target) { g_stopHandle = target.handle; }
void KeepOnStop() { g_stopHandle = nullptr; }

StopsHeld::StopsHeld() { EnterCriticalSection(&g_lock); }
StopsHeld::~StopsHeld() { LeaveCriticalSection(&g_lock); }

std::thread StartThreadWithoutStops(std::function<void()> run) {
  return std::thread(std::move(run));
}

void EndByBrokenPipe() { ExitProcess(kExitReaderGone); }

#else

namespace {

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught, and SIGPIPE and SIGXFSZ, which are ignored so that they
// come back as write errors. The real-time signals are added in StopSignals.
constexpr int kStopSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#if defined(SIGPOLL) && SIGPOLL != SIGIO
    SIGPOLL,
#endif
#if defined(SIGLOST) && (!defined(SIGPWR) || SIGLOST != SIGPWR)
    SIGLOST,
#endif
};

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
  return set;
}

// What a stop signal's handler removes. Both change only while the stop
// signals are blocked, so a handler never sees them half written.
int g_stopFolder = -1;
char g_stopName[NAME_MAX + 1];

// Async-signal-safe calls only.
extern "C" void RemoveTemporaryAndStop(int signal) {
  if (g_stopFolder >= 0) unlinkat(g_stopFolder, g_stopName, 0);
  // SA_RESETHAND has put back the default action and SA_NODEFER left the
  // signal unblocked: the process ends here as the signal would have ended
  // it, and its exit status says so. (A fault such as SIGSEGV comes back at
  // once where it happened, with the default action.)
  raise(signal);
}

}  // namespace

void SetStopPolicy() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const sigset_t all = StopSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&all, signal) != 1) continue;
    struct sigaction action {};
    // A signal ignored from the start (nohup) stays ignored.
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = RemoveTemporaryAndStop;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    action.sa_mask = all;
    sigdelset(&action.sa_mask, signal);
    sigaction(signal, &action, nullptr);
  }
}

void RemoveOnStop(const StopTarget& target) {
  const std::size_t length = std::strlen(target.name);
  if (length >= sizeof g_stopName) return;
  std::memcpy(g_stopName, target.name, length + 1);
  g_stopFolder = target.folder;
}

void KeepOnStop() { g_stopFolder = -1; }

StopsHeld::StopsHeld() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

StopsHeld::~StopsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

std::thread StartThreadWithoutStops(std::function<void()> run) {
  // A new thread starts with the signals its maker blocks. A fault
  // (SIGSEGV and the like) goes to the thread that caused it, blocked or
  // not, and a blocked one ends the process past the handler, leaving the
  // temporary file: those stay open.
  sigset_t stops = StopSignals();
  for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS})
    sigdelset(&stops, fault);
  struct Masked {
    sigset_t saved;
    explicit Masked(const sigset_t& set) { pthread_sigmask(SIG_BLOCK, &set, &saved); }
    ~Masked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  } const masked(stops);
  return std::thread(std::move(run));
}

void EndByBrokenPipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
  _exit(kExitReaderGone);
}

#endif

}  // namespace plimsett::cli
