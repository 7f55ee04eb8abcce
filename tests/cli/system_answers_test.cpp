// bytesettext.exe's decisions on Windows' answers to reads, writes, file
// identities, renaming over OUT, its owner and the console's names, fed
// the answers a real Windows gives where Wine gives others or none (no
// Ctrl+C at a console read, no ReFS, no access control). Each case names
// the Microsoft documentation page the answer is taken from. Typed text is
// typed_text_test.cpp's.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/system/system_answers.h"

namespace plimsett::cli {
namespace {

// ReadFile (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-readfile):
// - the end of a file is TRUE with 0 bytes;
// - on a pipe, TRUE with 0 bytes is a writer that wrote 0 bytes ("If the
//   lpNumberOfBytesRead parameter is zero when ReadFile returns TRUE on a
//   pipe, the other end of the pipe called the WriteFile function with
//   nNumberOfBytesToWrite set to zero"), and a writer gone is
//   ERROR_BROKEN_PIPE; PeekNamedPipe, asked then, fails once the writer
//   has gone
//   (https://learn.microsoft.com/windows/win32/api/namedpipeapi/nf-namedpipeapi-peeknamedpipe);
// - "If a named pipe is being read in message mode and the next message is
//   longer than the nNumberOfBytesToRead parameter specifies, ReadFile
//   returns FALSE and GetLastError returns ERROR_MORE_DATA. The remainder
//   of the message can be read by a subsequent call";
// - at a console, "If you press Ctrl+C, the call succeeds, but
//   GetLastError returns ERROR_OPERATION_ABORTED". ReadConsole behaves
//   exactly like ReadFile but for its characters
//   (https://learn.microsoft.com/windows/console/high-level-console-input-and-output-functions).
// A read that CancelSynchronousIo cancels fails with
// ERROR_OPERATION_ABORTED
// (https://learn.microsoft.com/windows/win32/api/ioapiset/nf-ioapiset-cancelsynchronousio),
// at a console or a serial port as anywhere: it is no Ctrl+C, and reading
// it again would wait for more typing after the program was told to stop.
// GetConsoleMode succeeds only for a console's handle
// (https://learn.microsoft.com/windows/console/getconsolemode).
TEST(SystemAnswers, HowAReadEnded) {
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
      {"the start of a message longer than the read", false, 2, ERROR_MORE_DATA, FILE_TYPE_PIPE,
       false, -1, ReadOutcome::kData},
      {"a pipe's read cancelled", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_PIPE, false, -1,
       ReadOutcome::kFailed},
      {"Ctrl+Z at a console", true, 0, 0, FILE_TYPE_CHAR, true, -1, ReadOutcome::kEnd},
      {"Ctrl+C at a console", true, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR, true, -1,
       ReadOutcome::kInterrupted},
      {"a console's read cancelled", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR, true, -1,
       ReadOutcome::kFailed},
      {"a serial port's read cancelled", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR, false,
       -1, ReadOutcome::kFailed},
      {"a serial port's end", true, 0, 0, FILE_TYPE_CHAR, false, -1, ReadOutcome::kEnd},
      {"ERROR_BROKEN_PIPE from no pipe", false, 0, ERROR_BROKEN_PIPE, FILE_TYPE_DISK, false, -1,
       ReadOutcome::kFailed},
      {"a file's read cancelled", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_DISK, false, -1,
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

// A failed write either ends the program silently with 141 (the reader of
// the output has gone, as SIGPIPE would) or is reported: a full disk must
// never pass for a reader that went. WriteFile
// (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-writefile):
// "If an anonymous pipe is being used and the read handle has been
// closed, when WriteFile attempts to write using the pipe's corresponding
// write handle, the function returns FALSE and GetLastError returns
// ERROR_BROKEN_PIPE". A full disk is ERROR_DISK_FULL ("There is not enough
// space on the disk",
// https://learn.microsoft.com/windows/win32/debug/system-error-codes--0-499-),
// a cancelled write ERROR_OPERATION_ABORTED (CancelSynchronousIo, above).
// Wine's answer to a reader gone is shown by running the program
// (cli.reader_gone, WindowsStreams.BrokenPipeEndsSilently).
TEST(SystemAnswers, AWriteEndsSilentlyOnlyWhereTheReaderWent) {
  const struct {
    const char* what;
    DWORD error;
    bool silent;
  } kCases[] = {
      {"the read handle of an anonymous pipe closed", ERROR_BROKEN_PIPE, true},
      {"a full disk", ERROR_DISK_FULL, false},
      {"a write cancelled", ERROR_OPERATION_ABORTED, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReaderHasGone(c.error), c.silent);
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

}  // namespace
}  // namespace plimsett::cli
