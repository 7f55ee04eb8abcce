// A click on the main window against the field messages it makes: how much
// of a click is the program's own work, and how much is the fields'
// WM_GETTEXTLENGTH, WM_GETTEXT and WM_SETTEXT. Runs the real window under
// Wine (or Windows).
//
// A click is timed from the button's notification to its return, which is
// all the program does for it; the button's own mouse handling comes before
// and is the platform's. Each field's window procedure is wrapped by one
// that times those three messages, so the fields' part is measured inside
// the very click it belongs to, and the program's own part is the rest:
// the notification's delivery, the handler, its buffers and the conversion.
// The handler's buffers and conversion are also timed on their own, apart
// from the window, as a cross-check.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_set_text.h"
#include "ui/control_table.h"
#include "ui/main_window.h"

namespace {

using plimsett::Text;
using plimsett::ui::Control;
using plimsett::ui::ControlId;

constexpr double kShareGoal = 0.05;
constexpr std::size_t kGoalSize = 4 * 1024;

HWND g_window = nullptr;

void NoteOpened(HWND window) { g_window = window; }

void PumpPending() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

HWND Field(Control control) { return GetDlgItem(g_window, ControlId(control)); }

// ---- The fields' own time -------------------------------------------------

struct TimedField {
  HWND field = nullptr;
  WNDPROC inner = nullptr;
};

std::array<TimedField, 3> g_timedFields;
double g_fieldSeconds = 0;  // inside the three messages, since the last reset

bool IsTextMessage(UINT message) {
  return message == WM_GETTEXTLENGTH || message == WM_GETTEXT || message == WM_SETTEXT;
}

LRESULT CALLBACK TimingFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC inner = nullptr;
  for (const TimedField& timed : g_timedFields) {
    if (timed.field == field) inner = timed.inner;
  }
  if (!IsTextMessage(message)) return CallWindowProcA(inner, field, message, wParam, lParam);
  const double start = Seconds();
  const LRESULT result = CallWindowProcA(inner, field, message, wParam, lParam);
  g_fieldSeconds += Seconds() - start;
  return result;
}

// Wrapped through the A functions, as the program subclasses its fields, so
// that they stay ANSI windows.
void TimeFieldMessages() {
  const Control fields[] = {Control::编辑框1, Control::编辑框2, Control::编辑框3};
  for (std::size_t i = 0; i < g_timedFields.size(); ++i) {
    TimedField& timed = g_timedFields[i];
    timed.field = Field(fields[i]);
    timed.inner = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(timed.field, GWLP_WNDPROC));
    SetWindowLongPtrA(timed.field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TimingFieldProc));
  }
}

void StopTimingFieldMessages() {
  for (const TimedField& timed : g_timedFields) {
    SetWindowLongPtrA(timed.field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(timed.inner));
  }
}

// ---- Texts and cases ------------------------------------------------------

std::string ReadField(HWND field) {
  std::vector<char> buffer(static_cast<std::size_t>(SendMessageA(field, WM_GETTEXTLENGTH, 0, 0)) +
                           1);
  const LRESULT copied =
      SendMessageA(field, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data(), static_cast<std::size_t>(copied));
}

void WriteField(HWND field, const std::string& text) {
  SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// ASCII prose and, for 40% of the characters, ideographs of the rows of code
// page 936 that are full (lead bytes B0 to D6), which a field keeps byte for
// byte.
Text MixedText(std::size_t length) {
  std::mt19937 rng(4096);
  constexpr std::string_view kProse =
      "the field holds what a user pastes, words and numbers 1984. ";
  Text text;
  // Whole characters only: a field does not keep a lone lead byte.
  for (std::size_t i = 0; text.size() + 2 <= length; ++i) {
    if (rng() % 10 < 6) {
      text.push_back(kProse[i % kProse.size()]);
    } else {
      text.push_back(static_cast<char>(0xB0 + rng() % 39));
      text.push_back(static_cast<char>(0xA1 + rng() % 94));
    }
  }
  return text;
}

// The byte-set text of a whole mixed text, about `length` bytes long.
Text ByteSetTextOf(std::size_t length) {
  return plimsett::EncodeByteSetText(MixedText(length / 4));
}

struct Case {
  const char* name;
  Control source;
  Control target;
  Control button;
  Text (*convert)(std::string_view);
};

constexpr Case kEncode{"encode", Control::编辑框1, Control::编辑框2, Control::按钮文本到字节集,
                       plimsett::EncodeByteSetText};
constexpr Case kDecode{"decode", Control::编辑框2, Control::编辑框3,
                       Control::按钮把上面的字节集转换到文本, plimsett::DecodeByteSetText};

// The button's handle is looked up before: under Wine a lookup among the
// window's children takes as long as tens of microseconds.
void Click(const Case& c, HWND button) {
  SendMessageW(g_window, WM_COMMAND, MAKEWPARAM(ControlId(c.button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// ---- Measuring --------------------------------------------------------------

// Rounds go on for this long, but no fewer than kMinRounds and no more than
// kMaxRounds: Wine's field takes up to seconds for a long byte-set text.
constexpr double kBudgetSeconds = 4;
constexpr int kMinRounds = 15;
constexpr int kMaxRounds = 301;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Timing {
  bool ok = false;
  std::size_t sourceLength = 0;
  std::size_t resultLength = 0;
  int rounds = 0;
  double click = 0;  // medians of the rounds
  double fields = 0;
  double own = 0;
  double share = 0;
  double direct = 0;  // best of the rounds
};

Timing Measure(const Case& c, const Text& source) {
  Timing timing;
  HWND sourceField = Field(c.source);
  HWND targetField = Field(c.target);
  HWND button = Field(c.button);
  WriteField(sourceField, source);
  const Text result = c.convert(source);
  Click(c, button);
  // Only a click that converts what the field holds is worth timing.
  if (ReadField(sourceField) != source) {
    std::printf("%s: the field did not keep the %zu-byte source\n", c.name, source.size());
    return timing;
  }
  timing.ok = ReadField(targetField) == result;
  timing.sourceLength = source.size();
  timing.resultLength = result.size();
  // The fields paint once, now; a round leaves only repaints, which the
  // platform merges and does later.
  PumpPending();

  std::vector<double> clicks;
  std::vector<double> fields;
  std::vector<double> owns;
  std::vector<double> shares;
  timing.direct = 1e9;
  const double begin = Seconds();
  while (timing.ok && timing.rounds < kMaxRounds &&
         (timing.rounds < kMinRounds || Seconds() - begin < kBudgetSeconds)) {
    g_fieldSeconds = 0;
    const double start = Seconds();
    Click(c, button);
    const double click = Seconds() - start;
    clicks.push_back(click);
    fields.push_back(g_fieldSeconds);
    owns.push_back(click - g_fieldSeconds);
    shares.push_back((click - g_fieldSeconds) / click);

    // What the handler adds around the messages, on its own: the buffer it
    // reads into, the conversion and the release of both texts.
    const double directStart = Seconds();
    {
      Text read(source.size() + 1, '\0');
      std::memcpy(read.data(), source.data(), source.size());
      read.resize(source.size());
      const Text converted = c.convert(read);
      if (converted.size() != result.size()) timing.ok = false;
    }
    timing.direct = std::min(timing.direct, Seconds() - directStart);
    ++timing.rounds;
  }
  if (timing.rounds == 0) return timing;
  timing.click = Median(clicks);
  timing.fields = Median(fields);
  timing.own = Median(owns);
  timing.share = Median(shares);
  return timing;
}

}  // namespace

int main() {
  const bool oleReady = SUCCEEDED(OleInitialize(nullptr));
  plimsett::ui::MainWindowHost host;
  host.windowOpened = NoteOpened;
  plimsett::ui::SetMainWindowHost(host);
  if (!plimsett::ui::ShowMainWindow() || g_window == nullptr) {
    std::printf("the main window could not be built\n");
    return 1;
  }
  PumpPending();
  TimeFieldMessages();

  std::printf(
      "Window click: the program's own share of a click. fields: the time inside the\n"
      "fields' WM_GETTEXTLENGTH, WM_GETTEXT and WM_SETTEXT during the click, timed by\n"
      "a wrapper of their window procedures; own = click - fields, the notification's\n"
      "delivery included. Medians of the rounds; direct: the handler's buffers and\n"
      "conversion timed apart from the window, best of the rounds. QueryPerformance-\n"
      "Counter, microseconds.\n");
  std::printf("%-7s %7s %7s %6s %10s %10s %8s %7s %-7s %8s %7s\n", "", "source", "result", "rounds",
              "click", "fields", "own", "share", "goal<5%", "direct", "share");
  bool allOk = true;
  struct Row {
    const Case* c;
    std::size_t size;
  };
  // Wine's field takes time growing with the square of a byte-set text's
  // length to take it in (seconds at 60 KB), so only decoding, which writes
  // plain text, goes on to a longer field: its own part should grow with
  // the length, 16 times, no faster.
  for (const Row row :
       {Row{&kEncode, kGoalSize}, Row{&kDecode, kGoalSize}, Row{&kDecode, 64 * 1024}}) {
    const Case& c = *row.c;
    const Text source = &c == &kEncode ? MixedText(row.size) : ByteSetTextOf(row.size);
    const Timing t = Measure(c, source);
    if (!t.ok) {
      std::printf("%-7s %7zu the click did not convert the field's text\n", c.name, source.size());
      allOk = false;
      continue;
    }
    const char* verdict = row.size == kGoalSize ? (t.share < kShareGoal ? "met" : "MISSED") : "-";
    std::printf("%-7s %7zu %7zu %6d %10.1f %10.1f %8.1f %6.2f%% %-7s %8.1f %6.3f%%\n", c.name,
                t.sourceLength, t.resultLength, t.rounds, 1e6 * t.click, 1e6 * t.fields,
                1e6 * t.own, 100 * t.share, verdict, 1e6 * t.direct, 100 * t.direct / t.click);
    std::fflush(stdout);
  }
  std::printf("goal: the program's share of a click on a %zu-byte field under 5%%\n", kGoalSize);
  StopTimingFieldMessages();
  DestroyWindow(g_window);
  PumpPending();
  if (oleReady) OleUninitialize();
  return allOk ? 0 : 1;
}
