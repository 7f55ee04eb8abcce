// bytesettext.exe's decisions on Windows' answers, fed the answers a real
// Windows gives where Wine gives others or none: Wine has no access
// control, no alternate data streams, no ReFS, no console code pages of
// its own and no "Use Unicode UTF-8" ANSI code page. Each case names the
// Microsoft documentation page the answer is taken from.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/failure.h"
#include "cli/system/system_answers.h"

namespace plimsett::cli {
namespace {

// ReadFile (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-readfile):
// the end of a file is TRUE with 0 bytes; on a pipe, TRUE with 0 bytes is
// a writer that wrote 0 bytes ("If the lpNumberOfBytesRead parameter is
// zero when ReadFile returns TRUE on a pipe, the other end of the pipe
// called the WriteFile function with nNumberOfBytesToWrite set to zero"),
// and a writer gone is ERROR_BROKEN_PIPE. A read that CancelSynchronousIo
// cut fails with ERROR_OPERATION_ABORTED
// (https://learn.microsoft.com/windows/win32/fileio/canceling-pending-i-o-operations),
// a serial port's as any other; PeekNamedPipe, asked then, fails
// once the writer has gone
// (https://learn.microsoft.com/windows/win32/api/namedpipeapi/nf-namedpipeapi-peeknamedpipe);
// GetConsoleMode succeeds only for a console's handle
// (https://learn.microsoft.com/windows/console/getconsolemode).
// Ctrl+C at a console read: no page of Microsoft's says what the read
// returns (ReadConsole's does not). It is observed behaviour: nothing, with
// ERROR_OPERATION_ABORTED, on which CPython's console reader
// (Parser/myreadline.c) waits for its Ctrl+C handler, and which ReactOS's
// console client sets for a read that Ctrl+C alerted. Wine leaves the read
// waiting, so no test here can show it.
TEST(SystemAnswers, ReadsCutByCtrlCOrABrokenPipe) {
  // Whether the pipe is still open, where that is asked: -1 where it must
  // not be.
  const struct {
    const char* what;
    bool succeeded;
    DWORD got, error, type;
    bool console;
    int pipeOpen;
    ReadOutcome outcome;
  } kCases[] = {
      {"bytes from a file", true, 5, 0, FILE_TYPE_DISK, false, -1, ReadOutcome::kData},
      {"the end of a file", true, 0, 0, FILE_TYPE_DISK, false, -1, ReadOutcome::kEnd},
      {"bytes from a pipe", true, 5, 0, FILE_TYPE_PIPE, false, -1, ReadOutcome::kData},
      {"a writer that wrote 0 bytes", true, 0, 0, FILE_TYPE_PIPE, false, 1, ReadOutcome::kNothing},
      // Wine's answer at the end of a Linux pipe; PeekNamedPipe then fails.
      {"TRUE with nothing from a pipe gone", true, 0, 0, FILE_TYPE_PIPE, false, 0,
       ReadOutcome::kEnd},
      {"the writer of a pipe gone", false, 0, ERROR_BROKEN_PIPE, FILE_TYPE_PIPE, false, -1,
       ReadOutcome::kEnd},
      {"a pipe's read cut short", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_PIPE, false, -1,
       ReadOutcome::kFailed},
      {"Ctrl+Z at a console", true, 0, 0, FILE_TYPE_CHAR, true, -1, ReadOutcome::kEnd},
      {"Ctrl+C at a console", true, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR, true, -1,
       ReadOutcome::kInterrupted},
      {"Ctrl+C at a console, read failed", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR, true,
       -1, ReadOutcome::kInterrupted},
      {"a serial port's read cut short", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR, false,
       -1, ReadOutcome::kFailed},
      {"a serial port's end", true, 0, 0, FILE_TYPE_CHAR, false, -1, ReadOutcome::kEnd},
      {"ERROR_BROKEN_PIPE from no pipe", false, 0, ERROR_BROKEN_PIPE, FILE_TYPE_DISK, false, -1,
       ReadOutcome::kFailed},
      {"an aborted read of a file", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_DISK, false, -1,
       ReadOutcome::kFailed},
      {"a disk error", false, 0, ERROR_CRC, FILE_TYPE_DISK, false, -1, ReadOutcome::kFailed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto pipeOpen = [&] {
      EXPECT_NE(c.pipeOpen, -1) << "asked whether the pipe is open";
      return c.pipeOpen == 1;
    };
    EXPECT_EQ(ClassifyRead(c.succeeded, c.got, c.error, c.type, c.console, pipeOpen), c.outcome);
  }
}

// A write to a pipe whose reader has closed its end fails with
// ERROR_BROKEN_PIPE the first time and ERROR_NO_DATA ("The pipe is being
// closed") after that on Windows (as git for Windows found, and works
// around in write_or_die.c); Wine says ERROR_PIPE_NOT_CONNECTED ("No
// process is on the other end of the pipe"). The codes' texts:
// https://learn.microsoft.com/windows/win32/debug/system-error-codes--0-499-
TEST(SystemAnswers, AReaderGoneByEveryErrorThatSaysSo) {
  for (const DWORD gone : {ERROR_BROKEN_PIPE, ERROR_NO_DATA, ERROR_PIPE_NOT_CONNECTED}) {
    EXPECT_TRUE(ReaderHasGone(gone)) << gone;
  }
  for (const DWORD other :
       {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_OPERATION_ABORTED}) {
    EXPECT_FALSE(ReaderHasGone(other)) << other;
  }
}

// IsDBCSLeadByteEx knows only the double-byte code pages
// (https://learn.microsoft.com/windows/win32/api/winnls/nf-winnls-isdbcsleadbyteex):
// for 65001 it says no for every byte. The ANSI code page is 65001 where
// "Beta: Use Unicode UTF-8 for worldwide language support" is on.
TEST(SystemAnswers, CharacterCutAtTheEndOfAConsoleWrite) {
  const auto noLeadBytes = [](unsigned, unsigned char) { return false; };
  const auto realLeadBytes = [](unsigned codePage, unsigned char byte) {
    return IsDBCSLeadByteEx(codePage, byte) != FALSE;
  };
  const struct {
    const char* what;
    std::string bytes;
    unsigned codePage;
    std::size_t cut;
  } kCases[] = {
      {"65001: two bytes of three", "ab\xE4\xB8", CP_UTF8, 2},
      {"65001: one byte of four", "a\xF0", CP_UTF8, 1},
      {"65001: whole", "a\xE4\xB8\xAD", CP_UTF8, 0},
      {"936: a lead byte alone", "a\xD6\xD0\xD6", 936, 1},
      {"936: whole", "a\xD6\xD0", 936, 0},
      {"936: a trail byte in the lead byte range", "\xD6\xD6", 936, 0},
      {"1252: no double-byte characters", "a\xD6", 1252, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Windows' answers for 65001 and 1252 are all no; 936's are Wine's too.
    if (c.codePage == 936) {
      EXPECT_EQ(CutAnsiCharacter(c.bytes, c.codePage, realLeadBytes), c.cut);
    } else {
      EXPECT_EQ(CutAnsiCharacter(c.bytes, c.codePage, noLeadBytes), c.cut);
    }
  }
}

FileIdentity Identity(bool hasFileIdInfo, std::uint64_t volume, unsigned char idHigh,
                      std::uint32_t shortVolume, std::uint64_t index) {
  FileIdentity identity;
  identity.hasFileIdInfo = hasFileIdInfo;
  identity.volume = volume;
  identity.id[15] = idHigh;
  identity.id[0] = static_cast<unsigned char>(index);
  identity.shortVolume = shortVolume;
  identity.index = index;
  return identity;
}

// On ReFS the 64-bit index of BY_HANDLE_FILE_INFORMATION may be the same
// for two files
// (https://learn.microsoft.com/windows/win32/api/fileapi/ns-fileapi-by_handle_file_information);
// FILE_ID_INFO's 128 bits are not
// (https://learn.microsoft.com/windows/win32/api/winbase/ns-winbase-file_id_info),
// and FileIdInfo is refused where the file system has none (FAT).
TEST(SystemAnswers, SameFileByItsWholeIdentifier) {
  const struct {
    const char* what;
    FileIdentity a, b;
    bool same;
  } kCases[] = {
      {"ReFS: the same 64 bits, other 128", Identity(true, 7, 1, 7, 42),
       Identity(true, 7, 2, 7, 42), false},
      {"ReFS: one file", Identity(true, 7, 1, 7, 42), Identity(true, 7, 1, 7, 42), true},
      {"NTFS: two volumes", Identity(true, 7, 0, 7, 42), Identity(true, 8, 0, 8, 42), false},
      {"FAT: no FileIdInfo, one file", Identity(false, 0, 0, 7, 42), Identity(false, 0, 0, 7, 42),
       true},
      {"FAT: no FileIdInfo, two files", Identity(false, 0, 0, 7, 42), Identity(false, 0, 0, 7, 43),
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameFile(c.a, c.b), c.same);
  }
}

// A rename over a file that is open anywhere, even with FILE_SHARE_DELETE,
// fails with ERROR_ACCESS_DENIED as one over a file the user may not
// delete does (MS-FSA 2.1.5.15.11, FileRenameInformation: the target's open
// list is not empty); opening it for deletion then tells which.
TEST(SystemAnswers, AccessDeniedIsSaidToBeSharingOnlyWhereItIs) {
  const struct {
    const char* what;
    DWORD rename, probe, reported;
    bool blamed;
  } kCases[] = {
      {"open elsewhere, deletion shared", ERROR_ACCESS_DENIED, 0, ERROR_SHARING_VIOLATION, true},
      {"open elsewhere, deletion not shared", ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION,
       ERROR_SHARING_VIOLATION, true},
      {"may not be deleted", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, false},
      {"the disk is full", ERROR_DISK_FULL, ERROR_DISK_FULL, ERROR_DISK_FULL, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const unsigned long reported = RenameRefusal(c.rename, c.probe);
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(BlamesAnotherProgram(reported), c.blamed);
  }
  EXPECT_TRUE(BlamesAnotherProgram(ERROR_LOCK_VIOLATION));
}

// A scripted OUT: how many tries find it held elsewhere, then what the
// rename answers. Every step is written down, with whether the temporary
// file was marked for deletion at that moment.
struct ScriptedRename {
  ScriptedRename(int held, std::vector<DWORD> answers)
      : heldTries(held), renameAnswers(std::move(answers)) {}

  int heldTries;
  std::vector<DWORD> renameAnswers;  // 0: renamed
  bool marked = true;
  std::vector<std::string> steps;
  DWORD lastError = 0;

  RenameSteps Steps() {
    return {[this] {
              steps.push_back("probe");
              return heldTries-- > 0;
            },
            [this](bool mark) {
              marked = mark;
              steps.push_back(mark ? "mark" : "unmark");
              return true;
            },
            [this] {
              steps.push_back(marked ? "rename while marked" : "rename");
              lastError = renameAnswers.empty() ? 0 : renameAnswers.front();
              if (!renameAnswers.empty()) renameAnswers.erase(renameAnswers.begin());
              return lastError == 0;
            },
            [this] { return static_cast<unsigned long>(lastError); },
            [this](unsigned long ms) {
              steps.push_back((marked ? "sleep " : "sleep UNMARKED ") + std::to_string(ms));
            }};
  }
};

// TerminateProcess cannot be caught: the temporary file must be marked
// whenever the program waits for another program to let go of OUT.
TEST(SystemAnswers, RenameWaitsWithTheFileMarked) {
  {
    SCOPED_TRACE("held for two tries, then renamed");
    ScriptedRename out{2, {0}};
    unsigned long error = 0;
    EXPECT_TRUE(RenameRetried(out.Steps(), error));
    EXPECT_EQ(out.steps, (std::vector<std::string>{"probe", "sleep 1", "probe", "sleep 10", "probe",
                                                   "unmark", "rename"}));
  }
  {
    SCOPED_TRACE("held throughout: never unmarked");
    ScriptedRename out{100, {}};
    unsigned long error = 0;
    EXPECT_FALSE(RenameRetried(out.Steps(), error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(out.steps, (std::vector<std::string>{"probe", "sleep 1", "probe", "sleep 10", "probe",
                                                   "sleep 20", "probe", "sleep 40", "probe"}));
    EXPECT_TRUE(out.marked);
  }
  {
    SCOPED_TRACE("open elsewhere with deletion shared: refused, marked again at once");
    ScriptedRename out{0, {ERROR_ACCESS_DENIED, 0}};
    unsigned long error = 0;
    EXPECT_TRUE(RenameRetried(out.Steps(), error));
    EXPECT_EQ(out.steps, (std::vector<std::string>{"probe", "unmark", "rename", "mark", "sleep 1",
                                                   "probe", "unmark", "rename"}));
  }
  {
    SCOPED_TRACE("another error: no more tries");
    ScriptedRename out{0, {ERROR_DISK_FULL}};
    unsigned long error = 0;
    EXPECT_FALSE(RenameRetried(out.Steps(), error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_DISK_FULL));
    EXPECT_EQ(out.steps, (std::vector<std::string>{"probe", "unmark", "rename", "mark"}));
  }
}

// A token as AdjustTokenPrivileges documents it for one privilege
// (https://learn.microsoft.com/windows/win32/api/securitybaseapi/nf-securitybaseapi-adjusttokenprivileges):
// TRUE with ERROR_NOT_ALL_ASSIGNED where the token lacks it, and
// PreviousState listing only what the call changed. Restoring applies
// PreviousState, as the program does.
struct DocumentedToken {
  bool held;
  bool enabled;
  struct Answer {
    BOOL succeeded;
    DWORD error;
    DWORD previousCount;
    bool previousEnabled;
  };
  Answer Enable() {
    if (!held) return {TRUE, ERROR_NOT_ALL_ASSIGNED, 0, false};
    if (enabled) return {TRUE, ERROR_SUCCESS, 0, false};
    enabled = true;
    return {TRUE, ERROR_SUCCESS, 1, false};
  }
  void Restore(const Answer& previous) {
    if (previous.previousCount > 0) enabled = previous.previousEnabled;
  }
};

// Setting an owner other than oneself takes SeRestorePrivilege enabled
// (https://learn.microsoft.com/windows/win32/secauthz/privilege-constants,
// SE_RESTORE_NAME), and SetSecurityInfo fails with ERROR_INVALID_OWNER
// without it
// (https://learn.microsoft.com/windows/win32/api/aclapi/nf-aclapi-setsecurityinfo).
// Whatever the token, it ends as it was: a privilege that was enabled
// stays so, and one the call did not enable is not "restored".
TEST(SystemAnswers, OwnerKeptAndTheTokenLeftAsItWas) {
  const struct {
    const char* what;
    bool held, enabled;
    bool kept;
  } kCases[] = {
      {"a user without the privilege", false, false, false},
      {"an elevated administrator: held, disabled", true, false, true},
      {"enabled already, by whoever started the program", true, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DocumentedToken token{c.held, c.enabled};
    DocumentedToken::Answer answer{};
    int restores = 0;
    const bool kept = KeepOwner(
        {[] { return false; },
         [&] {
           answer = token.Enable();
           return PrivilegeChanged(answer.succeeded, answer.error, answer.previousCount);
         },
         [&]() -> unsigned long { return token.enabled ? ERROR_SUCCESS : ERROR_INVALID_OWNER; },
         [&] {
           ++restores;
           token.Restore(answer);
         }});
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(token.enabled, c.enabled) << "the token was not left as it was";
    EXPECT_EQ(restores, c.held && !c.enabled ? 1 : 0);
  }
  // The user's own file asks for nothing; a call that failed outright
  // (no TOKEN_ADJUST_PRIVILEGES) changed nothing.
  const auto unasked = [] { ADD_FAILURE() << "asked for the user's own file"; };
  EXPECT_TRUE(KeepOwner({[] { return true; },
                         [&] {
                           unasked();
                           return false;
                         },
                         [&]() -> unsigned long {
                           unasked();
                           return ERROR_SUCCESS;
                         },
                         unasked}));
  EXPECT_FALSE(PrivilegeChanged(false, ERROR_ACCESS_DENIED, 0));
}

// GetFullPathNameW gives \\.\CON for CON and CON: (and for CON.txt where
// the system still takes that for the device); CONOUT$ is a name
// CreateFileW takes as it is
// (https://learn.microsoft.com/windows/console/console-handles,
// https://learn.microsoft.com/windows/win32/fileio/naming-a-file).
TEST(SystemAnswers, NamesOfTheConsolesScreen) {
  const struct {
    std::u16string given, full;
    bool console;
  } kCases[] = {
      {u"CON", u"\\\\.\\CON", true},
      {u"con:", u"\\\\.\\con", true},
      {u"con.txt", u"\\\\.\\con", true},
      {u"con.txt", u"C:\\work\\con.txt", false},
      {u"CONOUT$", u"C:\\work\\CONOUT$", true},
      {u"\\\\.\\conout$", u"\\\\.\\conout$", true},
      {u"CONIN$", u"C:\\work\\CONIN$", false},
      {u"NUL", u"\\\\.\\NUL", false},
      {u"CONSOLE", u"C:\\work\\CONSOLE", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.given.begin(), c.given.end()));
    EXPECT_EQ(NamesTheConsole(c.given, c.full), c.console);
  }
}

std::string Typed(unsigned codePage, const std::vector<std::wstring>& reads, bool* ended = nullptr,
                  std::size_t takes = 1) {
  TypedText typed(codePage);
  std::string text;
  bool more = true;
  for (const std::wstring& read : reads) {
    if (!more) break;
    more = typed.Add(read);
    char buffer[64];
    while (!typed.empty()) text.append(buffer, typed.Take(buffer, takes));
  }
  if (ended != nullptr) *ended = !more;
  return text;
}

// What ReadConsoleW gives is turned into the code page the program reads,
// whatever the console's input code page: "é" typed is 233 in 1252, not
// 130 as in the console's 850. Ctrl+Z at the start of a read ends the
// input (https://learn.microsoft.com/windows/console/readconsole).
TEST(SystemAnswers, TypedTextInTheProgramsCodePage) {
  EXPECT_EQ(Typed(CP_UTF8, {L"\x00E9\r\n"}), "\xC3\xA9\r\n");
  EXPECT_EQ(Typed(1252, {L"\x00E9"}), "\xE9");
  EXPECT_EQ(Typed(936, {L"\x4E2D\x6587"}), "\xD6\xD0\xCE\xC4");
  // A pair cut by the end of a read, taken a byte at a time.
  EXPECT_EQ(Typed(CP_UTF8, {L"a\xD83D", L"\xDE00z"}), "a\xF0\x9F\x98\x80z");
  bool ended = false;
  EXPECT_EQ(Typed(CP_UTF8, {L"abc\r\n", L"\x1A\r\n", L"more"}, &ended), "abc\r\n");
  EXPECT_TRUE(ended);
  EXPECT_EQ(Typed(CP_UTF8, {L"a\x1A\r\n"}, &ended), "a\x1A\r\n");
  EXPECT_FALSE(ended);
}

// A typed character the code page has no form for is refused, as a file's
// would be, naming it and where it is among the converted bytes: never
// "?" nor a look-alike (best fit gives "A" for U+0100, "Ā", in 1252).
// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS says so through
// lpUsedDefaultChar
// (https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte).
// A "?" typed is a character like any other.
TEST(SystemAnswers, TypedCharacterWithoutFormIsRefused) {
  const struct {
    const char* what;
    unsigned codePage;
    std::vector<std::wstring> reads;
    const char* named;  // in the message; none where it converts
  } kCases[] = {
      {"1252: a best fit look-alike", 1252, {L"ab\x0100"}, "U+0100, typed at offset 2,"},
      {"1252: no form at all", 1252, {L"a\r\n", L"\x4E2D"}, "U+4E2D, typed at offset 3,"},
      {"936: Thai", 936, {L"\x4E2D\x0E01"}, "U+0E01, typed at offset 2,"},
      {"936: beyond the BMP", 936, {L"a\xD83D", L"\xDE00"}, "U+1F600, typed at offset 1,"},
      {"1252: a question mark typed", 1252, {L"?\x00E9"}, nullptr},
      {"UTF-8 takes every character", CP_UTF8, {L"\x0E01\x0100"}, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.named == nullptr) {
      EXPECT_NO_THROW(Typed(c.codePage, c.reads));
      continue;
    }
    try {
      Typed(c.codePage, c.reads);
      ADD_FAILURE() << "converted";
    } catch (const Failure& refusal) {
      EXPECT_EQ(refusal.status(), kExitRefused);
      EXPECT_NE(std::string(refusal.what()).find(c.named), std::string::npos) << refusal.what();
      EXPECT_NE(std::string(refusal.what()).find("code page " + std::to_string(c.codePage)),
                std::string::npos)
          << refusal.what();
    }
  }
}

}  // namespace
}  // namespace plimsett::cli
