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

#include "cli/system/system_answers.h"

namespace plimsett::cli {
namespace {

// ReadFile and ReadConsoleW:
// https://learn.microsoft.com/windows/console/readconsole (Ctrl+C ends a
// read with nothing and ERROR_OPERATION_ABORTED while processed input is
// on), https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-readfile
// (end of a file: TRUE with 0 bytes; a pipe whose writer closed:
// ERROR_BROKEN_PIPE).
TEST(SystemAnswers, ReadsCutByCtrlCOrABrokenPipe) {
  const struct {
    const char* what;
    bool succeeded;
    DWORD got, error, type;
    ReadOutcome outcome;
  } kCases[] = {
      {"bytes from a file", true, 5, 0, FILE_TYPE_DISK, ReadOutcome::kData},
      {"the end of a file", true, 0, 0, FILE_TYPE_DISK, ReadOutcome::kEnd},
      {"Ctrl+Z at a console", true, 0, 0, FILE_TYPE_CHAR, ReadOutcome::kEnd},
      {"Ctrl+C at a console", true, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR,
       ReadOutcome::kInterrupted},
      {"Ctrl+C at a console, read failed", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_CHAR,
       ReadOutcome::kInterrupted},
      {"the writer of a pipe gone", false, 0, ERROR_BROKEN_PIPE, FILE_TYPE_PIPE, ReadOutcome::kEnd},
      {"ERROR_BROKEN_PIPE from no pipe", false, 0, ERROR_BROKEN_PIPE, FILE_TYPE_DISK,
       ReadOutcome::kFailed},
      {"an aborted read of a file", false, 0, ERROR_OPERATION_ABORTED, FILE_TYPE_DISK,
       ReadOutcome::kFailed},
      {"a disk error", false, 0, ERROR_CRC, FILE_TYPE_DISK, ReadOutcome::kFailed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClassifyRead(c.succeeded, c.got, c.error, c.type), c.outcome);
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

// CreateFileW of a file the access control list does not let the user
// write fails with ERROR_ACCESS_DENIED; one another program holds without
// sharing, with ERROR_SHARING_VIOLATION
// (https://learn.microsoft.com/windows/win32/fileio/creating-and-opening-files).
// A rename over a file that is open anywhere, even with FILE_SHARE_DELETE,
// fails with ERROR_ACCESS_DENIED as one over a file the user may not
// delete does (MS-FSA 2.1.5.15.11, FileRenameInformation: the target's open
// list is not empty); opening it for deletion then tells which.
TEST(SystemAnswers, AccessDeniedIsSaidToBeSharingOnlyWhereItIs) {
  EXPECT_TRUE(WriteRefusedByAccessControl(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(WriteRefusedByAccessControl(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(WriteRefusedByAccessControl(ERROR_FILE_NOT_FOUND));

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

// Setting an owner other than oneself takes SeRestorePrivilege enabled
// (https://learn.microsoft.com/windows/win32/secauthz/privilege-constants,
// SE_RESTORE_NAME); AdjustTokenPrivileges succeeds without it where the
// token lacks it, with ERROR_NOT_ALL_ASSIGNED
// (https://learn.microsoft.com/windows/win32/api/securitybaseapi/nf-securitybaseapi-adjusttokenprivileges),
// and SetSecurityInfo then fails with ERROR_INVALID_OWNER
// (https://learn.microsoft.com/windows/win32/api/aclapi/nf-aclapi-setsecurityinfo).
TEST(SystemAnswers, OwnerKeptWhereThePrivilegeAllows) {
  const struct {
    const char* what;
    bool sameOwner, privilegeEnabled;
    DWORD setOwner;
    bool kept;
    std::vector<std::string> steps;
  } kCases[] = {
      {"the user's own file", true, false, 0, true, {}},
      {"an elevated administrator",
       false,
       true,
       ERROR_SUCCESS,
       true,
       {"enable", "set owner", "restore"}},
      {"without the privilege", false, false, ERROR_INVALID_OWNER, false, {"enable", "set owner"}},
      {"a handle without WRITE_OWNER",
       false,
       true,
       ERROR_ACCESS_DENIED,
       false,
       {"enable", "set owner", "restore"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> steps;
    const bool kept = KeepOwner({[&] { return c.sameOwner; },
                                 [&] {
                                   steps.push_back("enable");
                                   return c.privilegeEnabled;
                                 },
                                 [&]() -> unsigned long {
                                   steps.push_back("set owner");
                                   return c.setOwner;
                                 },
                                 [&] { steps.push_back("restore"); }});
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(steps, c.steps);
  }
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

}  // namespace
}  // namespace plimsett::cli
