// The program's start-up and end around a stand-in engine that records what
// the web view asks of it. The window closes as soon as the event loop runs;
// then the engine's calls are written, one a line, to "<this program's
// path>.<process id>.calls" for the test that started this probe, and the
// command line and environment the probe was started with to
// "<...>.inputs".
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/lifecycle.h"
#include "app/program.h"
#include "fake_engine.h"
#include "process_inputs.h"

namespace {

void CloseWindowOnStart(HWND host) { PostMessageW(GetAncestor(host, GA_ROOT), WM_CLOSE, 0, 0); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  plimsett::tests::FakeEngine engine({.onCreated = CloseWindowOnStart});
  plimsett::app::RunProgram();
  plimsett::app::EndProgram();

  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring records = std::wstring(path) + L"." + std::to_wstring(GetCurrentProcessId());
  if (!plimsett::test::WriteInputs(records + L".inputs", plimsett::test::InputsOfThisProcess())) {
    return 2;
  }
  FILE* file = _wfopen((records + L".calls").c_str(), L"wb");
  if (file == nullptr) return 2;
  for (const std::string& call : engine.BrowserCalls()) std::fprintf(file, "%s\n", call.c_str());
  std::fclose(file);
  return plimsett::app::QuitExitCode();
}
