#include "cli/system/system_answers.h"

#include <windows.h>

#include <cstring>

#include "cli/system/system_names.h"

namespace plimsett::cli {

ReadOutcome ClassifyRead(bool succeeded, unsigned long got, unsigned long error,
                         unsigned long fileType) {
  if (succeeded && got > 0) return ReadOutcome::kData;
  // A console read that Ctrl+C cut returns nothing, and GetLastError() says
  // ERROR_OPERATION_ABORTED (as Python's console reader checks): the
  // console handler, on a thread of its own, is ending the process.
  if (fileType == FILE_TYPE_CHAR && error == ERROR_OPERATION_ABORTED && (!succeeded || got == 0)) {
    return ReadOutcome::kInterrupted;
  }
  if (succeeded) return ReadOutcome::kEnd;
  // The writer of a pipe has gone: the end of a pipe, and only of a pipe.
  if (error == ERROR_BROKEN_PIPE && fileType == FILE_TYPE_PIPE) return ReadOutcome::kEnd;
  return ReadOutcome::kFailed;
}

std::size_t CutAnsiCharacter(std::string_view bytes, unsigned codePage,
                             const std::function<bool(unsigned, unsigned char)>& isLeadByte) {
  if (codePage == CP_UTF8) return CutUtf8Sequence(bytes);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (isLeadByte(codePage, static_cast<unsigned char>(bytes[at]))) {
      if (at + 1 == bytes.size()) return 1;
      at += 2;
    } else {
      ++at;
    }
  }
  return 0;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  // The 64-bit index is not unique on ReFS (BY_HANDLE_FILE_INFORMATION):
  // the 128-bit identifier is compared wherever both files have one.
  if (a.hasFileIdInfo && b.hasFileIdInfo) {
    return a.volume == b.volume && std::memcmp(a.id, b.id, sizeof a.id) == 0;
  }
  return a.shortVolume == b.shortVolume && a.index == b.index;
}

bool WriteRefusedByAccessControl(unsigned long error) { return error == ERROR_ACCESS_DENIED; }

unsigned long RenameRefusal(unsigned long renameError, unsigned long probeError) {
  if (renameError == ERROR_ACCESS_DENIED && probeError == 0) return ERROR_SHARING_VIOLATION;
  if (renameError == ERROR_ACCESS_DENIED && probeError == ERROR_SHARING_VIOLATION) {
    return ERROR_SHARING_VIOLATION;
  }
  return renameError;
}

bool BlamesAnotherProgram(unsigned long error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool RenameRetried(const RenameSteps& steps, unsigned long& error) {
  // A sharing violation may be another program's passing look (an indexer,
  // a virus scanner): tried again after 1, 10, 20 and 40 ms, as git for
  // Windows does.
  static constexpr unsigned long kDelays[] = {1, 10, 20, 40};
  for (std::size_t attempt = 0;; ++attempt) {
    if (steps.heldElsewhere()) {
      error = ERROR_SHARING_VIOLATION;
    } else {
      if (!steps.mark(false)) {
        error = steps.lastError();
        return false;
      }
      if (steps.rename()) return true;
      error = steps.lastError();
      steps.mark(true);
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
    }
    if (attempt == std::size(kDelays)) return false;
    steps.sleep(kDelays[attempt]);
  }
}

bool KeepOwner(const OwnerSteps& steps) {
  if (steps.sameOwner()) return true;
  // AdjustTokenPrivileges succeeds without enabling a privilege the token
  // lacks (ERROR_NOT_ALL_ASSIGNED): the owner is tried all the same, as a
  // group of one's own may be made owner without it.
  const bool enabled = steps.enablePrivilege();
  const unsigned long set = steps.setOwner();
  if (enabled) steps.restorePrivilege();
  // ERROR_INVALID_OWNER, ERROR_ACCESS_DENIED (no WRITE_OWNER on the
  // handle), ERROR_PRIVILEGE_NOT_HELD: the file stays the user's own, as
  // any file the user makes.
  return set == ERROR_SUCCESS;
}

namespace {

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) {
      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool NamesTheConsole(std::u16string_view given, std::u16string_view fullPath) {
  // GetFullPathNameW turns CON (and CON: or CON.txt where the system takes
  // that for the device) into \\.\CON; CreateFileW takes CONOUT$ by that
  // name alone, and \\.\CONOUT$ through the object namespace.
  if (EqualIgnoringCase(fullPath, u"\\\\.\\CON")) return true;
  if (given.starts_with(u"\\\\.\\") || given.starts_with(u"\\\\?\\")) given.remove_prefix(4);
  return EqualIgnoringCase(given, u"CONOUT$");
}

bool TypedText::Add(std::wstring_view read) {
  if (!read.empty() && read.front() == L'\x1A') return false;
  pending_.append(read);
  std::wstring_view whole = pending_;
  std::size_t keep = 0;
  // A surrogate pair cut by the end of the read converts with the next.
  if (!whole.empty() && whole.back() >= 0xD800 && whole.back() <= 0xDBFF) keep = 1;
  whole.remove_suffix(keep);
  if (!whole.empty()) {
    const int length = static_cast<int>(whole.size());
    const int size =
        WideCharToMultiByte(codePage_, 0, whole.data(), length, nullptr, 0, nullptr, nullptr);
    const std::size_t at = converted_.size();
    converted_.resize(at + static_cast<std::size_t>(size > 0 ? size : 0));
    WideCharToMultiByte(codePage_, 0, whole.data(), length, converted_.data() + at, size, nullptr,
                        nullptr);
  }
  pending_.erase(0, pending_.size() - keep);
  return true;
}

std::size_t TypedText::Take(char* buffer, std::size_t size) {
  const std::size_t taken = size < converted_.size() ? size : converted_.size();
  std::memcpy(buffer, converted_.data(), taken);
  converted_.erase(0, taken);
  return taken;
}

}  // namespace plimsett::cli
