/*
 * Starts the program. It prepares the process, registers the clean-up routine and gives the main
 * window its host callbacks before showing it, then runs the event loop. A start window that fails
 * to show ends the program through ReportFatalError.
 */
#include "app/program.h"

#include "app/fatal_error.h"
#include "app/lifecycle.h"
#include "app/program_icon.h"
#include "ui/main_window.h"

namespace plimsett::app {

int RunProgram() {
  PrepareProcess();
  InitGlobals();
  RegisterCleanUp(CleanUpGlobals);
  LoadStartWindow();
  RunEventLoop();
  return 0;
}

void InitGlobals() {}

void CleanUpGlobals() {}

void LoadStartWindow() {
  ui::MainWindowHost host;
  host.programIcon = ProgramIcon;
  host.windowOpened = NoteWindowOpened;
  host.windowGone = NoteWindowGone;
  host.outOfMemory = ReportOutOfMemory;
  ui::SetMainWindowHost(host);
  SetWindowKeyHandler(ui::PreTranslateMainWindowMessage);
  if (!ui::ShowMainWindow()) ReportFatalError(L"载入启动窗口失败");
}

}  // namespace plimsett::app
