// What bytesettext makes of Windows' answers. Each decision that rests on
// what a system call returned is taken here, apart from the call, so that
// tests can hand it the answers a real Windows gives where Wine gives
// others or none (access control, alternate streams, ReFS, console code
// pages, an ANSI code page of 65001, Ctrl+C at a console read). The
// callers in cli/ make the calls and pass the answers on.
#pragma once
#ifdef _WIN32

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/system/console.h"

namespace plimsett::cli {

// What one ReadFile or ReadConsoleW of the input came to, from its return
// value, the count it gave, GetLastError() after it, GetFileType() of the
// handle and whether the handle is a console's (GetConsoleMode succeeds:
// a serial port is FILE_TYPE_CHAR too, and no console). `pipeOpen` is
// asked only after a pipe's read gave TRUE with nothing: whether
// PeekNamedPipe succeeds on it now (it fails with ERROR_BROKEN_PIPE once
// the writer has gone).
enum class ReadOutcome {
  kData,         // `got` bytes or characters came
  kEnd,          // the end of the input
  kNothing,      // nothing came, and the input goes on: read again
  kInterrupted,  // Ctrl+C cut a console read: read again, it is no end
  kFailed,       // an error, in GetLastError(); a read cancelled among them
};
ReadOutcome ClassifyRead(bool succeeded, unsigned long got, unsigned long error,
                         unsigned long fileType, bool console,
                         const std::function<bool()>& pipeOpen);

// Whether a write's `error` says that the reader of a pipe has gone.
bool ReaderHasGone(unsigned long error);

// How many bytes at the end of `bytes` (which starts at the start of a
// character) begin a character of ANSI code page `codePage` that they cut
// off. `isLeadByte` is IsDBCSLeadByteEx, which knows only the double-byte
// code pages: code page 65001 (the "Use Unicode UTF-8" setting) is cut by
// the UTF-8 rule instead.
std::size_t CutAnsiCharacter(std::string_view bytes, unsigned codePage,
                             const std::function<bool(unsigned, unsigned char)>& isLeadByte);

// A file's identity, as two calls give it: GetFileInformationByHandleEx's
// FileIdInfo (128 bits with the 64-bit volume serial number; where the
// system or file system refuses it, `hasFileIdInfo` is false), and
// GetFileInformationByHandle's 64-bit index and 32-bit serial number.
struct FileIdentity {
  bool hasFileIdInfo = false;
  std::uint64_t volume = 0;
  unsigned char id[16] = {};
  std::uint32_t shortVolume = 0;
  std::uint64_t index = 0;
};
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The error to report for a rename over OUT refused with `renameError`,
// where `probeError` is what opening OUT for deletion, sharing everything,
// said right after (0 where it opened). Windows refuses to rename over a
// file that is open anywhere, even with FILE_SHARE_DELETE, with the same
// ERROR_ACCESS_DENIED as for a file the user may not delete; the probe
// tells them apart, and the first is a sharing violation.
unsigned long RenameRefusal(unsigned long renameError, unsigned long probeError);

// Whether a message about `error` should ask whether the file is open in
// another program: only where sharing is the cause.
bool BlamesAnotherProgram(unsigned long error);

// Puts the temporary file in OUT's place, retrying while another program
// holds OUT for a moment. The temporary file stays marked for deletion
// while the program waits: the mark is off only for the one rename call
// at a time, so that a process ended meanwhile (TerminateProcess) leaves
// nothing.
struct RenameSteps {
  // Whether another program holds OUT open in a way that makes the rename
  // fail now (a sharing violation when OUT is opened for deletion).
  std::function<bool()> heldElsewhere;
  std::function<bool(bool marked)> mark;  // sets or lifts the deletion mark
  std::function<bool()> rename;           // renames over OUT by handle
  std::function<unsigned long()> lastError;
  std::function<void(unsigned long ms)> sleep;
};
// False with the error to report in `error`; the file is marked again
// then (or its mark could not be lifted).
bool RenameRetried(const RenameSteps& steps, unsigned long& error);

// Whether AdjustTokenPrivileges, asked to enable one privilege, changed
// the token, so that the privilege is to be put back afterwards: from its
// return value, GetLastError() after it, the count of privileges its
// PreviousState lists and whether that lists the privilege as enabled. It
// succeeds without enabling a privilege the token lacks
// (ERROR_NOT_ALL_ASSIGNED), and lists only what it changed: nothing for a
// privilege that was enabled already. (Wine lists that one too, as
// enabled.)
bool PrivilegeChanged(bool succeeded, unsigned long error, unsigned long previousCount,
                      bool previouslyEnabled);

// Gives the temporary file OUT's owner where the process may. Setting an
// owner other than oneself needs SeRestorePrivilege enabled (an elevated
// administrator has it, disabled), and a handle opened with WRITE_OWNER.
struct OwnerSteps {
  std::function<bool()> sameOwner;          // the file has that owner already
  std::function<bool()> enablePrivilege;    // PrivilegeChanged's answer
  std::function<unsigned long()> setOwner;  // SetSecurityInfo's result
  std::function<void()> restorePrivilege;   // back as it was
};
// Whether the file has OUT's owner afterwards.
bool KeepOwner(const OwnerSteps& steps);

// Whether the device that `fullPath` (as GetFullPathNameW gives it; `given`
// as the user wrote it) names is the console's screen: CON, CON:,
// \\.\CON, CONOUT$ and \\.\CONOUT$.
bool NamesTheConsole(std::u16string_view given, std::u16string_view fullPath);

// WideCharToMultiByte, as the program calls it: the system's own, or in
// tests one that answers as Microsoft documents for a system that Wine
// cannot be (one whose ANSI code page is 65001). It sets the last error
// where it returns 0.
using WideToMultiByte =
    std::function<int(unsigned codePage, unsigned long flags, const wchar_t* text, int length,
                      char* bytes, int size, const char* defaultChar, int* usedDefault)>;

// Typed text, read from a console as UTF-16 (ReadConsoleW), in the code
// page the program reads: the ANSI one, `ansiCodePage` (GetACP()), or
// UTF-8. `name` is the input's, for messages.
class TypedText {
 public:
  TypedText(TextCodePage codePage, unsigned ansiCodePage, std::string name,
            WideToMultiByte convert);
  // Takes what one read gave. A read that starts with Ctrl+Z is the end of
  // the input, as cmd.exe and Python take it; false then. A character the
  // code page has no form for throws Failure (exit status 2), naming it; a
  // conversion that fails otherwise throws Failure (exit status 1),
  // naming the call and its error.
  bool Add(std::wstring_view read);
  // Moves up to `size` bytes of the converted text to `buffer`.
  std::size_t Take(char* buffer, std::size_t size);
  bool empty() const { return converted_.empty(); }

 private:
  unsigned codePage_;  // a number: never CP_ACP, whose rules are another's
  std::string name_;
  WideToMultiByte convert_;
  std::wstring pending_;    // a high surrogate whose pair comes next
  std::string converted_;   // not yet taken
  std::size_t offset_ = 0;  // of converted_'s first byte in all converted
};

// Whether GetFileAttributesW, failing with `error`, says that nothing is at
// the path, so that there is nothing of it to keep; any other failure
// means that the program could not look.
bool NothingAtPath(unsigned long error);

// What the volume of the file to replace says it keeps besides the data
// (GetVolumeInformationByHandleW: FILE_NAMED_STREAMS, FILE_PERSISTENT_ACLS;
// FAT keeps neither), or that it could not be asked.
enum class VolumeKeeps { kYes, kNo, kUnknown };

// The alternate data streams of the file to replace, from
// FindFirstStreamW and FindNextStreamW, which are not asked on a volume
// that keeps none. `first` and `next` give the next stream's name
// (":NAME:$DATA", "::$DATA" for the data itself), false where the call
// failed; `lastError` what it failed with.
struct StreamSearch {
  VolumeKeeps namedStreams = VolumeKeeps::kUnknown;
  std::function<bool(std::wstring& name)> first;
  std::function<bool(std::wstring& name)> next;
  std::function<unsigned long()> lastError;
};
// The streams as ":NAME". False where they could not be listed, with the
// call that failed in `call` and its error in `error`.
bool ListStreams(const StreamSearch& search, std::vector<std::wstring>& streams, const char*& call,
                 unsigned long& error);

// What becomes of the replaced file's access control list, from what its
// volume says it keeps and what GetSecurityInfo returned for it.
enum class AccessList {
  kCopied,   // it was read, and is given to the new file
  kNone,     // the volume keeps none: nothing to give
  kUnknown,  // it could not be read: the file is not to be replaced
};
AccessList AccessListOf(VolumeKeeps accessLists, unsigned long getSecurityInfo);

}  // namespace plimsett::cli

#endif
