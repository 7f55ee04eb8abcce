// Keeps the Wine session's desktop open for the whole test run.
//
// Wine's server closes a desktop one second after the last process that
// uses it (other than explorer.exe, which draws it) has gone, and
// explorer.exe quits. The next program that makes a window starts
// explorer.exe again and waits at most 10 s for it (win32u's
// get_desktop_window); on a busy machine it may take longer, and every
// window made meanwhile fails ("failed to create desktop window"): a test
// that makes a window between two others is then at the mercy of the
// machine's load. This program uses the desktop from the session's start
// to its end, with a window that is never shown, so that the desktop and
// explorer.exe stay up.
//
//   desktop_keeper.exe READY-FILE
// Writes READY-FILE once its window exists; until then it says on standard
// output, once a second, why none could be made. Runs until the session's
// wineserver is stopped.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s READY-FILE\n", argv[0]);
    return 2;
  }
  HWND window = nullptr;
  for (int attempt = 1; window == nullptr; ++attempt) {
    // A top-level window needs the desktop window, which explorer.exe makes.
    const HWND desktop = GetDesktopWindow();
    window = CreateWindowExW(0, L"STATIC", L"Plimsett desktop keeper", WS_POPUP, 0, 0, 1, 1,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) break;
    std::printf("attempt %d: no window (error %lu); the desktop window is %s\n", attempt,
                GetLastError(), desktop == nullptr ? "missing (explorer.exe not up)" : "there");
    std::fflush(stdout);
    Sleep(1000);
  }
  FILE* ready = std::fopen(argv[1], "w");
  if (ready == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(ready, "ready\n");
  std::fclose(ready);
  std::printf("the desktop is up\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
