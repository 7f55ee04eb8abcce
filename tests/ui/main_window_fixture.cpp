#include "main_window_fixture.h"

#include <ole2.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ui/main_window.h"

namespace plimsett::ui::testing {
namespace {

HWND g_openedWindow = nullptr;
int g_goneCount = 0;

void NoteOpened(HWND window) { g_openedWindow = window; }
void NoteGone(HWND) { ++g_goneCount; }

// The key whose releases the loop is waiting for, and how many are due.
WORD g_awaitedKey = 0;
std::size_t g_releasesDue = 0;
std::vector<DeliveredKey> g_deliveredKeys;

bool IsKeyPressOrCharacter(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR ||
         message == WM_SYSCHAR;
}

void HandleOne(const MSG& message) {
  if ((message.message == WM_KEYUP || message.message == WM_SYSKEYUP) &&
      message.wParam == g_awaitedKey && g_releasesDue > 0) {
    --g_releasesDue;
  }
  if (PreTranslateMainWindowMessage(message)) return;
  if (IsKeyPressOrCharacter(message.message)) {
    g_deliveredKeys.push_back({message.hwnd, message.message, message.wParam});
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void SendKey(WORD key, bool release, bool unicode = false) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  if (unicode) {
    input.ki.wScan = key;
    input.ki.dwFlags = KEYEVENTF_UNICODE;
  } else {
    input.ki.wVk = key;
  }
  if (release) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

constexpr char kNoForegroundWindow[] = "none (the desktop's)";

// Keys go to the foreground window, and those not yet read when another
// program's window takes the foreground are lost: a window shown by a test
// that does not hold the session's desktop (cmake/WineTests.cmake). Names
// such a window while it is there (its title in UTF-8, for the log), or
// says nothing.
std::string ForeignForegroundWindow() {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return kNoForegroundWindow;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  if (process == GetCurrentProcessId()) return "";
  char className[64] = "";
  GetClassNameA(foreground, className, sizeof className);
  wchar_t title[64] = L"";
  GetWindowTextW(foreground, title, 64);
  char utf8Title[256] = "";
  WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8Title, sizeof utf8Title, nullptr, nullptr);
  std::ostringstream out;
  out << "\"" << utf8Title << "\" (class " << className << ") of process " << process;
  return out.str();
}

}  // namespace

void PumpPending() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) HandleOne(message);
}

void PumpUntil(const std::function<bool()>& done) {
  // A deadline for an event that comes at once when nothing is wrong: ample
  // for a loaded machine, since it only decides how long a real fault takes
  // to be reported. (Keys that never came were another test's window taking
  // the foreground: such tests hold the desktop.)
  const ULONGLONG giveUp = GetTickCount64() + 30000;
  PumpPending();
  // The first other window seen in the foreground; an empty foreground, as
  // between two windows, only until a window is seen.
  std::string foreign;
  while (!done()) {
    if (foreign.empty() || foreign == kNoForegroundWindow) {
      const std::string seen = ForeignForegroundWindow();
      if (!seen.empty()) foreign = seen;
    }
    if (GetTickCount64() > giveUp) {
      ADD_FAILURE() << "the awaited event did not come; "
                    << (foreign.empty()
                            ? "no other window took the foreground meanwhile"
                            : "the foreground went to another window meanwhile: " + foreign);
      return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    PumpPending();
  }
}

void PressChord(const std::vector<WORD>& chord, const std::function<bool()>& done) {
  ASSERT_FALSE(chord.empty());
  g_awaitedKey = chord.front();  // released last
  g_releasesDue = 1;
  g_deliveredKeys.clear();
  for (WORD key : chord) SendKey(key, false);
  for (auto key = chord.rbegin(); key != chord.rend(); ++key) SendKey(*key, true);
  if (done) {
    PumpUntil(done);
  } else {
    PumpUntil([] { return g_releasesDue == 0; });
  }
}

void TypeText(std::wstring_view text) {
  // Unicode key events arrive as VK_PACKET.
  g_awaitedKey = VK_PACKET;
  g_releasesDue = text.size();
  for (wchar_t c : text) {
    SendKey(static_cast<WORD>(c), false, true);
    SendKey(static_cast<WORD>(c), true, true);
  }
  PumpUntil([] { return g_releasesDue == 0; });
}

const std::vector<DeliveredKey>& KeysDeliveredByLastChord() { return g_deliveredKeys; }

bool Delivered(UINT message, WPARAM key, HWND window) {
  return std::any_of(g_deliveredKeys.begin(), g_deliveredKeys.end(), [&](const DeliveredKey& k) {
    return k.message == message && k.key == key && (window == nullptr || k.window == window);
  });
}

std::string ReadAnsiText(HWND window) {
  const auto length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  const auto copied =
      SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data(), static_cast<std::size_t>(copied));
}

void WriteAnsiText(HWND window, const std::string& text) {
  SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring ReadWideText(HWND window) {
  std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int copied = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
  return std::wstring(buffer.data(), static_cast<std::size_t>(copied));
}

// Start-up makes the UI thread an OLE apartment before any window exists;
// the web view's engine needs it.
void EnterOleApartmentOnce() {
  struct Apartment {
    Apartment() { OleInitialize(nullptr); }
    ~Apartment() { OleUninitialize(); }
  };
  static Apartment apartment;
}

void MainWindowTest::SetUp() {
  EnterOleApartmentOnce();
  g_openedWindow = nullptr;
  g_goneCount = 0;
  MainWindowHost host;
  host.windowOpened = NoteOpened;
  host.windowGone = NoteGone;
  SetMainWindowHost(host);
  // Where the window cannot be made, the cause is named: a missing desktop
  // window is Wine's desktop (explorer.exe) not up, which the test session
  // keeps from happening (tests/wine/desktop_keeper.cpp).
  ASSERT_TRUE(ShowMainWindow()) << "no window (error " << GetLastError()
                                << "); the desktop window is "
                                << (GetDesktopWindow() != nullptr ? "there" : "missing");
  window_ = g_openedWindow;
  ASSERT_NE(window_, nullptr);
  PumpUntil([this] { return GetForegroundWindow() == window_ && GetFocus() != nullptr; });
}

void MainWindowTest::TearDown() {
  if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
  PumpPending();
  SetMainWindowHost(MainWindowHost{});
}

HWND MainWindowTest::control(Control name) const {
  const ControlRow& row = RowOf(name);
  HWND parent = row.container ? control(*row.container) : window_;
  return GetDlgItem(parent, ControlId(name));
}

std::optional<Control> MainWindowTest::FocusedControl() const {
  HWND focused = GetFocus();
  if (focused == nullptr) return std::nullopt;
  // The web view sits inside the group box: its own window must win over
  // the box, which is the parent of that window.
  for (HWND window : {focused, GetParent(focused)}) {
    for (const ControlRow& row : kControls) {
      if (window != nullptr && control(row.name) == window) return row.name;
    }
  }
  return std::nullopt;
}

int MainWindowTest::windowGoneCount() { return g_goneCount; }

namespace {

constexpr wchar_t kOtherClass[] = L"PlimsettTestOtherWindow";

bool RegisterOtherClass() {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kOtherClass, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kOtherClass;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

OtherTopLevelWindow::OtherTopLevelWindow() {
  if (!RegisterOtherClass()) return;
  window_ = CreateWindowExW(0, kOtherClass, L"other", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

OtherTopLevelWindow::~OtherTopLevelWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  PumpPending();
}

void Activate(HWND window) {
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  PumpUntil([window] { return GetForegroundWindow() == window && GetActiveWindow() == window; });
}

}  // namespace plimsett::ui::testing
