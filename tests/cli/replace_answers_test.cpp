// bytesettext.exe's decisions in replacing a file on Windows, fed the
// answers a real Windows gives where Wine gives others or none: Wine has no
// access control set by hand, no alternate data streams, no FAT volume and
// no rename refused for a file open elsewhere. Each case names the
// Microsoft documentation page the answer is taken from. The privilege the
// owner needs is enabled on this process's own token.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/system/privilege.h"
#include "cli/system/system_answers.h"

namespace plimsett::cli {
namespace {

// A rename over a file that is open anywhere, even with FILE_SHARE_DELETE,
// fails with ERROR_ACCESS_DENIED as one over a file the user may not
// delete does (MS-FSA 2.1.5.15.11, FileRenameInformation: the target's open
// list is not empty); opening it for deletion then tells which.
TEST(ReplaceAnswers, AccessDeniedIsSaidToBeSharingOnlyWhereItIs) {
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

// A scripted OUT: another program holds it for the first `heldForMs`
// milliseconds of the program's waiting, and the rename answers in turn.
// Every step is written down, and whether the temporary file was marked
// for deletion while the program waited.
struct ScriptedRename {
  ScriptedRename(unsigned long held, std::vector<DWORD> answers)
      : heldForMs(held), renameAnswers(std::move(answers)) {}

  unsigned long heldForMs;
  std::vector<DWORD> renameAnswers;  // 0: renamed
  unsigned long waited = 0;          // ms
  bool marked = true;
  bool waitedUnmarked = false;
  std::vector<std::string> steps;
  DWORD lastError = 0;

  RenameSteps Steps() {
    return {[this] {
              steps.push_back("probe");
              return waited < heldForMs;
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
              steps.push_back("wait");
              waitedUnmarked = waitedUnmarked || !marked;
              waited += ms;
            }};
  }
};

// A program that looks at OUT for a moment (a virus scanner, an indexer)
// is waited for, up to about 70 ms in all, as the manual says; one that
// holds it longer makes the rename fail with a sharing violation.
// TerminateProcess cannot be caught: the temporary file must be marked
// whenever the program waits, and unmarked only for the rename itself.
TEST(ReplaceAnswers, RenameWaitsForAMomentWithTheFileMarked) {
  {
    SCOPED_TRACE("looked at for 30 ms, then let go");
    ScriptedRename out{30, {0}};
    unsigned long error = 0;
    EXPECT_TRUE(RenameRetried(out.Steps(), error));
    EXPECT_FALSE(out.waitedUnmarked);
    EXPECT_GE(out.waited, 30u);
    EXPECT_EQ(std::count(out.steps.begin(), out.steps.end(), "unmark"), 1);
    EXPECT_EQ(out.steps.back(), "rename");
  }
  {
    SCOPED_TRACE("held throughout: never unmarked");
    ScriptedRename out{60000, {}};
    unsigned long error = 0;
    EXPECT_FALSE(RenameRetried(out.Steps(), error));
    EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(out.waitedUnmarked);
    EXPECT_TRUE(out.marked);
    EXPECT_EQ(std::count(out.steps.begin(), out.steps.end(), "unmark"), 0);
    EXPECT_GE(out.waited, 50u) << "gave up too soon";
    EXPECT_LE(out.waited, 100u) << "waited too long";
  }
  {
    SCOPED_TRACE("open elsewhere with deletion shared: refused, marked again at once");
    ScriptedRename out{0, {ERROR_ACCESS_DENIED, 0}};
    unsigned long error = 0;
    EXPECT_TRUE(RenameRetried(out.Steps(), error));
    EXPECT_FALSE(out.waitedUnmarked);
    EXPECT_EQ(std::vector<std::string>(out.steps.begin(), out.steps.begin() + 4),
              (std::vector<std::string>{"probe", "unmark", "rename", "mark"}));
    EXPECT_EQ(out.steps.back(), "rename");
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
TEST(ReplaceAnswers, OwnerKeptAndTheTokenLeftAsItWas) {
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
           return PrivilegeChanged(answer.succeeded, answer.error, answer.previousCount,
                                   answer.previousEnabled);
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
  EXPECT_FALSE(PrivilegeChanged(false, ERROR_ACCESS_DENIED, 0, false));
}

// Whether this process's token holds the privilege `name`, and whether it
// is enabled, as GetTokenInformation lists them.
struct PrivilegeState {
  bool held = false;
  bool enabled = false;
};

PrivilegeState StateOf(const wchar_t* name) {
  LUID luid{};
  HANDLE token = nullptr;
  if (!LookupPrivilegeValueW(nullptr, name, &luid) ||
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return {};
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<char> buffer(size);
  const bool listed = GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size);
  CloseHandle(token);
  if (!listed) return {};
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& privilege = privileges->Privileges[i];
    if (privilege.Luid.LowPart == luid.LowPart && privilege.Luid.HighPart == luid.HighPart) {
      return {true, (privilege.Attributes & SE_PRIVILEGE_ENABLED) != 0};
    }
  }
  return {};
}

void SetEnabled(const wchar_t* name, bool enabled) {
  TOKEN_PRIVILEGES wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
  HANDLE token = nullptr;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid));
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
  CloseHandle(token);
  EXPECT_EQ(StateOf(name).enabled, enabled);
}

// PrivilegeEnabled on this process's own token, which holds
// SeRestorePrivilege disabled under Wine as an elevated administrator's
// does on Windows: enabled for the call, and disabled again by Restore;
// where it was enabled already, nothing is changed, and Restore leaves it
// enabled. A privilege the token lacks, or no privilege at all, changes
// nothing.
TEST(ReplaceAnswers, PrivilegeEnabledOnThisProcesssToken) {
  // SE_RESTORE_NAME is a narrow string without UNICODE.
  const wchar_t* const kRestore = L"SeRestorePrivilege";
  const PrivilegeState before = StateOf(kRestore);
  if (before.held) {
    SetEnabled(kRestore, false);
    {
      PrivilegeEnabled restore(kRestore);
      EXPECT_TRUE(restore.changed());
      EXPECT_TRUE(StateOf(kRestore).enabled);
      restore.Restore();
      EXPECT_FALSE(StateOf(kRestore).enabled);
    }
    SetEnabled(kRestore, true);
    {
      PrivilegeEnabled restore(kRestore);
      EXPECT_FALSE(restore.changed());
      restore.Restore();
      EXPECT_TRUE(StateOf(kRestore).enabled);
    }
    SetEnabled(kRestore, before.enabled);
  } else {
    ADD_FAILURE() << "this process's token does not hold SeRestorePrivilege";
  }
  bool lackedOne = false;
  for (const wchar_t* name : {L"SeCreateTokenPrivilege", L"SeTrustedCredManAccessPrivilege",
                              L"SeRelabelPrivilege", L"SeLockMemoryPrivilege"}) {
    if (StateOf(name).held) continue;
    lackedOne = true;
    PrivilegeEnabled lacking(name);
    EXPECT_FALSE(lacking.changed());
    EXPECT_FALSE(StateOf(name).enabled);
  }
  EXPECT_TRUE(lackedOne) << "the token holds every privilege tried";
  PrivilegeEnabled none(L"SeNoSuchPrivilege");
  EXPECT_FALSE(none.changed());
}

// GetFileAttributesW returns INVALID_FILE_ATTRIBUTES where it fails, the
// reason in GetLastError
// (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfileattributesw).
// Only the errors that say no file is at the path leave nothing of OUT to
// keep ("The system cannot find the file specified.", "... the path
// specified.", "The filename, directory name, or volume label syntax is
// incorrect.",
// https://learn.microsoft.com/windows/win32/debug/system-error-codes--0-499-);
// after any other, OUT may be there with all it has, and is not replaced.
TEST(ReplaceAnswers, NothingAtThePathOnlyWhereTheSystemSaysSo) {
  for (const DWORD nothing : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME}) {
    EXPECT_TRUE(NothingAtPath(nothing)) << nothing;
  }
  for (const DWORD unknown :
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_NOT_READY, ERROR_BAD_NETPATH}) {
    EXPECT_FALSE(NothingAtPath(unknown)) << unknown;
  }
}

// A scripted listing of streams: each answer is a stream's name, or the
// error the call failed with.
struct StreamAnswer {
  const wchar_t* name;
  DWORD error;
};

// FindFirstStreamW: "If no streams can be found, the function fails and
// GetLastError returns ERROR_HANDLE_EOF (38). If the filesystem does not
// support streams, the function fails and GetLastError returns
// ERROR_INVALID_PARAMETER (87)"
// (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-findfirststreamw);
// FindNextStreamW: "If no more streams can be found, GetLastError returns
// ERROR_HANDLE_EOF"
// (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-findnextstreamw).
// Any other failure leaves the list unfinished, and OUT's Zone.Identifier
// would go in silence: OUT is not replaced. A volume without
// FILE_NAMED_STREAMS keeps no streams, and is not asked; one with it does
// support them, so that ERROR_INVALID_PARAMETER is a failure there
// (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getvolumeinformationbyhandlew).
TEST(ReplaceAnswers, StreamsListedToTheEndOrNotAtAll) {
  const struct {
    const char* what;
    VolumeKeeps namedStreams;
    std::vector<StreamAnswer> answers;
    bool listed;
    std::vector<std::wstring> streams;  // where listed
    std::string call;                   // that failed, where not
    DWORD error;
  } kCases[] = {
      {"the data alone",
       VolumeKeeps::kYes,
       {{L"::$DATA", 0}, {nullptr, ERROR_HANDLE_EOF}},
       true,
       {},
       "",
       0},
      {"a mark from the internet",
       VolumeKeeps::kYes,
       {{L"::$DATA", 0}, {L":Zone.Identifier:$DATA", 0}, {nullptr, ERROR_HANDLE_EOF}},
       true,
       {L":Zone.Identifier"},
       "",
       0},
      {"no stream at all", VolumeKeeps::kYes, {{nullptr, ERROR_HANDLE_EOF}}, true, {}, "", 0},
      {"the listing refused",
       VolumeKeeps::kYes,
       {{nullptr, ERROR_ACCESS_DENIED}},
       false,
       {},
       "FindFirstStreamW",
       ERROR_ACCESS_DENIED},
      {"the listing cut short",
       VolumeKeeps::kYes,
       {{L"::$DATA", 0}, {nullptr, ERROR_NOT_ENOUGH_MEMORY}, {L":Zone.Identifier:$DATA", 0}},
       false,
       {},
       "FindNextStreamW",
       ERROR_NOT_ENOUGH_MEMORY},
      {"a volume without named streams", VolumeKeeps::kNo, {}, true, {}, "", 0},
      {"a file system without streams, where the volume could not say",
       VolumeKeeps::kUnknown,
       {{nullptr, ERROR_INVALID_PARAMETER}},
       true,
       {},
       "",
       0},
      {"ERROR_INVALID_PARAMETER where the volume keeps streams",
       VolumeKeeps::kYes,
       {{nullptr, ERROR_INVALID_PARAMETER}},
       false,
       {},
       "FindFirstStreamW",
       ERROR_INVALID_PARAMETER},
      {"ERROR_INVALID_PARAMETER after the first stream",
       VolumeKeeps::kUnknown,
       {{L"::$DATA", 0}, {nullptr, ERROR_INVALID_PARAMETER}},
       false,
       {},
       "FindNextStreamW",
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::size_t at = 0;
    DWORD lastError = 0;
    const auto answer = [&](std::wstring& name) {
      if (at == c.answers.size()) {
        ADD_FAILURE() << "asked past the end";
        lastError = ERROR_HANDLE_EOF;
        return false;
      }
      const StreamAnswer& given = c.answers[at++];
      if (given.name == nullptr) lastError = given.error;
      if (given.name != nullptr) name = given.name;
      return given.name != nullptr;
    };
    std::vector<std::wstring> streams;
    const char* call = nullptr;
    unsigned long error = 0;
    const bool listed = ListStreams({c.namedStreams, answer, answer, [&] { return lastError; }},
                                    streams, call, error);
    EXPECT_EQ(listed, c.listed);
    if (c.listed) {
      EXPECT_EQ(streams, c.streams);
      EXPECT_EQ(at, c.answers.size()) << "not listed to the end";
    } else {
      EXPECT_EQ(call == nullptr ? "" : call, c.call);
      EXPECT_EQ(error, c.error);
    }
  }
}

// GetSecurityInfo returns ERROR_SUCCESS, or "a nonzero error code defined
// in WinError.h"
// (https://learn.microsoft.com/windows/win32/api/aclapi/nf-aclapi-getsecurityinfo).
// FILE_PERSISTENT_ACLS: "the NTFS file system preserves and enforces ACLs,
// and the FAT file system does not" (GetVolumeInformationByHandleW's page,
// above): a volume without it has no list to give, whatever the call says
// there. Elsewhere a list that could not be read would be replaced by the
// folder's inherited one: OUT is not replaced.
TEST(ReplaceAnswers, AnAccessListThatCannotBeReadStopsTheReplacing) {
  const struct {
    const char* what;
    VolumeKeeps persistentAcls;
    DWORD read;
    AccessList list;
  } kCases[] = {
      {"NTFS, read", VolumeKeeps::kYes, ERROR_SUCCESS, AccessList::kCopied},
      {"NTFS, refused", VolumeKeeps::kYes, ERROR_ACCESS_DENIED, AccessList::kUnknown},
      {"a volume that could not say, read", VolumeKeeps::kUnknown, ERROR_SUCCESS,
       AccessList::kCopied},
      {"a volume that could not say, refused", VolumeKeeps::kUnknown, ERROR_ACCESS_DENIED,
       AccessList::kUnknown},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AccessListOf(c.persistentAcls, c.read), c.list);
  }
  for (const DWORD whatever : {ERROR_SUCCESS, ERROR_ACCESS_DENIED}) {
    EXPECT_EQ(AccessListOf(VolumeKeeps::kNo, whatever), AccessList::kNone) << whatever;
  }
}

}  // namespace
}  // namespace plimsett::cli
