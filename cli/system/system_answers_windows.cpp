#include "cli/system/system_answers.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cli/failure.h"
#include "cli/system/system_names.h"

namespace plimsett::cli {

ReadOutcome ClassifyRead(bool succeeded, unsigned long got, unsigned long error,
                         unsigned long fileType, bool console,
                         const std::function<bool()>& pipeOpen) {
  if (succeeded && got > 0) return ReadOutcome::kData;
  // Ctrl+C at a console: ReadFile "succeeds, but GetLastError returns
  // ERROR_OPERATION_ABORTED", and ReadConsoleW is ReadFile in UTF-16. The
  // console handler, on a thread of its own, is ending the process. A read
  // that failed with that code was cancelled (CancelSynchronousIo: the
  // other thread cuts the reading short), at a console as anywhere: read
  // again, it would wait for typing that the program must not wait for.
  if (succeeded && console && error == ERROR_OPERATION_ABORTED) return ReadOutcome::kInterrupted;
  if (fileType == FILE_TYPE_PIPE) {
    // ReadFile: TRUE with no bytes on a pipe means that the writer wrote
    // nothing, not that it has gone; only ERROR_BROKEN_PIPE ends a pipe.
    // Wine answers so at the end of a Linux pipe as well, where the pipe
    // is no longer open.
    if (succeeded) return pipeOpen() ? ReadOutcome::kNothing : ReadOutcome::kEnd;
    // A message longer than the read: what fitted came, and the rest
    // comes with the next read.
    if (error == ERROR_MORE_DATA) return got > 0 ? ReadOutcome::kData : ReadOutcome::kNothing;
    return error == ERROR_BROKEN_PIPE ? ReadOutcome::kEnd : ReadOutcome::kFailed;
  }
  return succeeded ? ReadOutcome::kEnd : ReadOutcome::kFailed;
}

bool ReaderHasGone(unsigned long error) {
  // Windows says ERROR_BROKEN_PIPE to the first write after the reader
  // closed its end and ERROR_NO_DATA ("the pipe is being closed") to the
  // next ones; Wine says ERROR_PIPE_NOT_CONNECTED ("no process is on the
  // other end of the pipe").
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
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

bool PrivilegeChanged(bool succeeded, unsigned long error, unsigned long previousCount,
                      bool previouslyEnabled) {
  return succeeded && error == ERROR_SUCCESS && previousCount > 0 && !previouslyEnabled;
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

namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// How typed text is converted to code page `codePage`, guessing nothing:
// best fit off, and the used-default question asked, where a character
// may have no form. UTF-8 has a form for every character and takes
// neither; it fails where the text holds a surrogate without its pair,
// which it would otherwise turn into U+FFFD
// (https://learn.microsoft.com/windows/win32/api/stringapiset/nf-stringapiset-widechartomultibyte).
struct Converted {
  int size = 0;
  bool withoutForm = false;  // a character took the default, or was no character
  unsigned long error = ERROR_SUCCESS;
};

Converted Convert(const WideToMultiByte& convert, unsigned codePage, std::wstring_view text,
                  char* bytes, int size) {
  const bool utf8 = codePage == CP_UTF8;
  BOOL usedDefault = FALSE;
  const int made =
      convert(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text.data(),
              static_cast<int>(text.size()), bytes, size, nullptr, utf8 ? nullptr : &usedDefault);
  if (made == 0) {
    const unsigned long error = GetLastError();
    return {0, error == ERROR_NO_UNICODE_TRANSLATION, error};
  }
  return {made, usedDefault != FALSE, ERROR_SUCCESS};
}

// The first character of `text` that code page `codePage` has no form for,
// with its offset among the bytes `text` converts to.
std::pair<char32_t, std::size_t> FirstWithoutForm(const WideToMultiByte& convert, unsigned codePage,
                                                  std::wstring_view text) {
  std::size_t offset = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length =
        IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 1;
    char bytes[8];
    const Converted one = Convert(convert, codePage, text.substr(at, length), bytes, sizeof bytes);
    if (one.withoutForm) {
      const auto unit = [&](std::size_t i) { return static_cast<char32_t>(text[i]); };
      const char32_t character =
          length == 2 ? 0x10000 + ((unit(at) - 0xD800) << 10) + (unit(at + 1) - 0xDC00) : unit(at);
      return {character, offset};
    }
    offset += static_cast<std::size_t>(one.size);
    at += length;
  }
  return {0, offset};
}

}  // namespace

TypedText::TypedText(TextCodePage codePage, unsigned ansiCodePage, std::string name,
                     WideToMultiByte convert)
    // The number itself, which the rules of the conversion depend on: as
    // CP_ACP, a system's 65001 would get the flags of the other code
    // pages, which it refuses.
    : codePage_(codePage == TextCodePage::kUtf8 ? CP_UTF8 : ansiCodePage),
      name_(std::move(name)),
      convert_(std::move(convert)) {}

bool TypedText::Add(std::wstring_view read) {
  if (!read.empty() && read.front() == L'\x1A') return false;
  pending_.append(read);
  std::wstring_view whole = pending_;
  std::size_t keep = 0;
  // A surrogate pair cut by the end of the read converts with the next.
  if (!whole.empty() && IsHighSurrogate(whole.back())) keep = 1;
  whole.remove_suffix(keep);
  if (!whole.empty()) {
    // As a file's text is converted: a character the code page lacks would
    // otherwise become "?" or a look-alike ("A" for "Ā" in 1252), and the
    // run would say done.
    const Converted measured = Convert(convert_, codePage_, whole, nullptr, 0);
    if (measured.withoutForm) {
      const auto [character, offset] = FirstWithoutForm(convert_, codePage_, whole);
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
      throw Failure(kExitRefused, name_ + ": " + name + ", typed at offset " +
                                      std::to_string(offset_ + converted_.size() + offset) +
                                      ", has no form in code page " + std::to_string(codePage_) +
                                      ", which typed text is read in");
    }
    const std::size_t at = converted_.size();
    converted_.resize(at + static_cast<std::size_t>(measured.size));
    const Converted made = measured.size == 0 ? measured
                                              : Convert(convert_, codePage_, whole,
                                                        converted_.data() + at, measured.size);
    // "Returns 0 if it does not succeed": a failure, never a read that
    // brought nothing.
    if (made.size == 0 || made.size != measured.size) {
      converted_.resize(at);
      const unsigned long error = made.error != ERROR_SUCCESS ? made.error : ERROR_INVALID_DATA;
      throw Failure(kExitInputOutput, "cannot read " + name_ +
                                          ": WideCharToMultiByte could not turn typed text into "
                                          "code page " +
                                          std::to_string(codePage_) + ": " +
                                          DescribeError({error}));
    }
  }
  pending_.erase(0, pending_.size() - keep);
  return true;
}

std::size_t TypedText::Take(char* buffer, std::size_t size) {
  const std::size_t taken = size < converted_.size() ? size : converted_.size();
  std::memcpy(buffer, converted_.data(), taken);
  converted_.erase(0, taken);
  offset_ += taken;
  return taken;
}

bool NothingAtPath(unsigned long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

bool ListStreams(const StreamSearch& search, std::vector<std::wstring>& streams, const char*& call,
                 unsigned long& error) {
  if (search.namedStreams == VolumeKeeps::kNo) return true;
  std::wstring name;
  call = "FindFirstStreamW";
  bool found = search.first(name);
  const bool asFirst = !found;
  while (found) {
    if (name != L"::$DATA") streams.push_back(name.substr(0, name.rfind(L':')));
    call = "FindNextStreamW";
    found = search.next(name);
  }
  // ERROR_HANDLE_EOF is the end, after the first call as after the next
  // ones. FindFirstStreamW fails with ERROR_INVALID_PARAMETER on a file
  // system without streams, which a volume that says it keeps them is
  // not. Any other error leaves the list unfinished.
  error = search.lastError();
  const bool withoutStreams =
      asFirst && error == ERROR_INVALID_PARAMETER && search.namedStreams == VolumeKeeps::kUnknown;
  if (error != ERROR_HANDLE_EOF && !withoutStreams) return false;
  call = nullptr;
  error = ERROR_SUCCESS;
  return true;
}

AccessList AccessListOf(VolumeKeeps accessLists, unsigned long getSecurityInfo) {
  if (accessLists == VolumeKeeps::kNo) return AccessList::kNone;
  return getSecurityInfo == ERROR_SUCCESS ? AccessList::kCopied : AccessList::kUnknown;
}

}  // namespace plimsett::cli
