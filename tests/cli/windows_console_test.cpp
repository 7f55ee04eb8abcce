// bytesettext.exe at a console of the test's own: text shown right
// whatever the console's code page, and text typed there read in the
// program's code page, from standard input or from the console named as
// FILE; Ctrl+C and a failure while the program waits for typing.
#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

// Keys typed at the console, as its window would take them: each
// character pressed and released.
void Type(HANDLE console, std::wstring_view keys) {
  std::vector<INPUT_RECORD> records;
  for (const wchar_t key : keys) {
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = down;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.uChar.UnicodeChar = key;
      if (key == L'\r') record.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
      if (key == L'\x1A') {
        record.Event.KeyEvent.wVirtualKeyCode = 'Z';
        record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
      }
      records.push_back(record);
    }
  }
  DWORD written = 0;
  ASSERT_TRUE(
      WriteConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &written));
}

// A console of the test's own, with a screen large enough for --help.
class WindowsConsoleText : public WindowsCliTest {
 protected:
  void SetUp() override {
    WindowsCliTest::SetUp();
    NewConsole();
  }
  void TearDown() override {
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    FreeConsole();
    WindowsCliTest::TearDown();
  }

  // A console in place of the one the test had.
  void NewConsole() {
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    screen_ =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen_, INVALID_HANDLE_VALUE);
    SetConsoleScreenBufferSize(screen_, COORD{120, 200});
  }

  // Runs the program on a clear screen, standard output and error both on
  // it, standard input from the file `in` of the test's folder; returns
  // what the screen shows, each row's trailing blanks cut.
  std::string Shown(const std::vector<std::string>& arguments, const std::string& in) {
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    GetConsoleScreenBufferInfo(screen_, &screen);
    const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(screen_, COORD{0, 0});
    Write(in, Read(in));  // there, even if empty
    Inherited input(OpenShared(PathOf(in), GENERIC_READ, OPEN_EXISTING));
    Child child(arguments, 0, input.get(), screen_, screen_);
    EXPECT_TRUE(child.started());
    EXPECT_NE(child.Wait(10000), STILL_ACTIVE);

    std::wstring text(cells, L' ');
    ReadConsoleOutputCharacterW(screen_, text.data(), cells, COORD{0, 0}, &done);
    std::wstring rows;
    for (DWORD at = 0; at + screen.dwSize.X <= done; at += screen.dwSize.X) {
      std::wstring row = text.substr(at, screen.dwSize.X);
      row.erase(row.find_last_not_of(L' ') + 1);
      rows += row + L"\n";
    }
    return Utf8Of(rows.substr(0, rows.find_last_not_of(L'\n') + 1));
  }

  // Runs the program with `arguments` and -o OUT, OUT holding "kept", once
  // `typed` waits at the console's keyboard (its standard input where
  // `keyboardIsInput`), and expects its exit status `status` within 10 s:
  // with 0, OUT holds `result`; otherwise OUT is kept and the message, in
  // the file "err", says `result`.
  void ExpectTyped(std::vector<std::string> arguments, std::wstring_view typed, HANDLE keyboard,
                   DWORD status, const std::string& result, bool keyboardIsInput = true) {
    Write("out", "kept");
    FlushConsoleInputBuffer(keyboard);
    Type(keyboard, typed);
    Inherited err(OpenShared(PathOf("err"), GENERIC_WRITE, CREATE_ALWAYS));
    arguments.insert(arguments.end(), {"-o", PathOf("out")});
    Child child(arguments, 0, keyboardIsInput ? keyboard : nullptr, err.get(), err.get());
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.Wait(10000), status);
    child.End();
    err.Close();
    if (status == 0) {
      EXPECT_EQ(Read("out"), result);
    } else {
      EXPECT_EQ(Read("out"), "kept");
      EXPECT_NE(Read("err").find(result), std::string::npos) << Read("err");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"err", "out"}));
  }

  // The console's keyboard, for the program to inherit as standard input.
  static HANDLE Keyboard() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherited, OPEN_EXISTING, 0, nullptr);
  }

  HANDLE screen_ = INVALID_HANDLE_VALUE;
};

// Bytes written to a console show in its output code page (437 here, as
// on an English Windows, where "中" would be "╓╨"), not in the ANSI code
// page they are in: the program writes text to a console as UTF-16. A
// chunk size of one byte cuts every character in two on its way.
TEST_F(WindowsConsoleText, ReadsRightWhateverTheConsolesCodePage) {
  ASSERT_TRUE(SetConsoleOutputCP(437));
  Write("numbers", "214,208,206,196,97,98,99");
  Write("text", "中文abc");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string in;
    std::string shown;  // the start of a line of the screen
  } kCases[] = {
      {"decode: the ANSI code page", {"decode", "--chunk-size=1"}, "numbers", "中文abc"},
      {"decode: UTF-8", {"decode", "--code-page=936", "--chunk-size=1"}, "numbers", "中文abc"},
      // The screen named as OUT, as its device and as its own name.
      {"decode -o CON", {"decode", "-o", "CON"}, "numbers", "中文abc"},
      {"decode -o CONOUT$", {"decode", "-o", "CONOUT$", "--chunk-size=1"}, "numbers", "中文abc"},
      {"encode", {"encode", "--code-page=936"}, "text", "214,208,206,196,97,98,99"},
      {"--help",
       {"--help"},
       "none",
       "                      $ printf '中文abc' | bytesettext encode --code-page 936"},
      {"a message naming a file",
       {"encode", PathOf("없는 파일.txt")},
       "none",
       "bytesettext: cannot open '" + PathOf("없는 파일.txt") + "': "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string shown = Shown(c.arguments, c.in);
    EXPECT_NE(("\n" + shown).find("\n" + c.shown), std::string::npos) << shown;
  }
}

// At a console encode ends its numbers with a line break, so that the
// prompt starts a line of its own (a file gets exactly the numbers, which
// the other tests check).
TEST_F(WindowsConsoleText, EncodeEndsItsLineAtAConsole) {
  Write("text", "abc");
  EXPECT_EQ(Shown({"encode"}, "text"), "97,98,99");
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen_, &screen));
  EXPECT_EQ(screen.dwCursorPosition.X, 0);
  EXPECT_EQ(screen.dwCursorPosition.Y, 1);
}

// What is typed at a console is text of the window's code page (or UTF-8
// with --code-page), whatever the console's input code page (437 here, as
// on an English Windows, where "é" is 130): "é" gives 168,166 in 936, the
// ANSI code page of this session, as the window would. Ctrl+Z ends it. A
// typed character that the ANSI code page has no form for is refused,
// naming it, as a file's would be with --code-page: neither "?" nor a
// best-fit look-alike ("A" for U+00C0, "À") takes its place, and OUT stays
// as it was. UTF-8 has a form for every character.
TEST_F(WindowsConsoleText, TypedTextIsReadInTheProgramsCodePage) {
  SetConsoleCP(437);
  Inherited keyboard(Keyboard());
  ASSERT_NE(keyboard.get(), INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::wstring typed;
    DWORD status;
    std::string result;  // OUT's content, or a part of the message
  } kCases[] = {
      {"encode", {"encode"}, L"\x00E9\x4E2D\r\x1A\r", 0, "168,166,214,208,13,10"},
      {"encode --code-page", {"encode", "--code-page=936"}, L"\x00E9\r\x1A\r", 0, "168,166,13,10"},
      {"encode --code-page 1252",
       {"encode", "--code-page=1252"},
       L"\x00E9\r\x1A\r",
       0,
       "233,13,10"},
      {"Thai, in 936",
       {"encode"},
       L"a\x0E01\r\x1A\r",
       2,
       "U+0E01, typed at offset 1, has no form in code page 936"},
      {"a best fit look-alike",
       {"encode"},
       L"\x4E2D\x00C0\r\x1A\r",
       2,
       "U+00C0, typed at offset 2, has no form in code page 936"},
      {"Thai, in UTF-8",
       {"encode", "--code-page=65001"},
       L"\x0E01\r\x1A\r",
       0,
       "224,184,129,13,10"},
      // A byte-set text typed with --code-page is UTF-8 too: full-width
      // digits, turned into 936, read as the window reads them.
      {"decode --code-page", {"decode", "--code-page=936"}, L"\xFF19\xFF17\r\x1A\r", 0, "a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectTyped(c.arguments, c.typed, keyboard.get(), c.status, c.result);
  }
}

// The console named as FILE: CON opened for reading, and CONIN$, are its
// keyboard (CreateFile, "Consoles",
// https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-createfilew#consoles),
// read as standard input at a console is, in the program's code page. As
// bytes they would come in the console's input code page
// (https://learn.microsoft.com/windows/console/getconsolecp): "é" as 130
// in 437, and "中", which 437 lacks, as "?" with status 0.
TEST_F(WindowsConsoleText, TheConsoleNamedAsFileIsReadAsTypedText) {
  SetConsoleCP(437);
  Inherited keyboard(Keyboard());
  ASSERT_NE(keyboard.get(), INVALID_HANDLE_VALUE);
  for (const std::string name : {"CON", "CONIN$"}) {
    SCOPED_TRACE(name);
    ExpectTyped({"encode", name}, L"\x00E9\x4E2D\r\x1A\r", keyboard.get(), 0,
                "168,166,214,208,13,10", false);
    ExpectTyped({"encode", name}, L"a\x0E01\r\x1A\r", keyboard.get(), 2,
                "'" + name + "': U+0E01, typed at offset 1, has no form in code page 936", false);
  }
}

// A failure found while the program waits for typing ends the run at once:
// decode --code-page refuses a byte on its second thread, which cuts the
// read short (CancelSynchronousIo). That read was cancelled, no Ctrl+C
// (SystemAnswers.HowAReadEnded), and is not read again: the program does
// not wait for another line first. Nothing more is typed here; the
// deadline only keeps a program that waits from hanging the test. Wine
// leaves a cancelled read pending in the console, where it takes the next
// line typed: each case has a console of its own.
TEST_F(WindowsConsoleText, AFailureEndsTheRunWhileItWaitsForTyping) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "CONIN$" : "standard input");
    NewConsole();
    Inherited keyboard(Keyboard());
    ASSERT_NE(keyboard.get(), INVALID_HANDLE_VALUE);
    std::vector<std::string> arguments = {"decode", "--code-page=936"};
    if (named) arguments.push_back("CONIN$");
    ExpectTyped(arguments, L"97,255,\r", keyboard.get(), 2,
                "byte FF at offset 1 is no character of code page 936", !named);
  }
}

// Ctrl+C while the program waits for typing ends it without replacing
// OUT. On Windows Ctrl+C also cuts the read, which must not count as the
// end of the input (a truncated result would take OUT's place if the
// program got there before its console handler): SystemAnswers'
// HowAReadEnded feeds that answer. Wine leaves the read
// waiting, so here this shows only the stop itself at a console read.
TEST_F(WindowsConsoleText, CtrlCAtTheKeyboardLeavesOutAsItWas) {
  SetConsoleCtrlHandler(IgnoreCtrlCAndBreak, TRUE);
  Inherited keyboard(Keyboard());
  ASSERT_NE(keyboard.get(), INVALID_HANDLE_VALUE);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Write("out", "kept");
    FlushConsoleInputBuffer(keyboard.get());
    Type(keyboard.get(), L"abc\r");
    Child child({"encode", "-o", PathOf("out")}, 0, keyboard.get(), screen_, screen_);
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Names().size() == 1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Past the typed line, to the read that waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(child.Running());
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_NE(child.Wait(10000), STILL_ACTIVE);
    EXPECT_EQ(Read("out"), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"out"});
  }
  SetConsoleCtrlHandler(IgnoreCtrlCAndBreak, FALSE);
}

}  // namespace
}  // namespace plimsett::cli_test
