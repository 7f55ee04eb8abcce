#include "cli/failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "cli/system/system_answers.h"
#include "cli/system/system_path.h"
#endif

namespace plimsett::cli {

#ifdef _WIN32

namespace {
// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw-w64's headers lack.
constexpr DWORD kErrorIsAFolder = 336;
}  // namespace

SystemError LastSystemError() { return {GetLastError()}; }

SystemError ErrorOf(KnownError known) {
  switch (known) {
    case KnownError::kIsAFolder:
      return {kErrorIsAFolder};
    case KnownError::kNameTooLong:
      return {ERROR_FILENAME_EXCED_RANGE};
    case KnownError::kAllNamesTaken:
      return {ERROR_FILE_EXISTS};
    case KnownError::kBadDescriptor:
      return {ERROR_INVALID_HANDLE};
    case KnownError::kInputOutput:
      break;
  }
  return {ERROR_WRITE_FAULT};
}

// In English where the system has it, as the rest of the messages are.
std::string DescribeError(SystemError error) {
  const auto code = static_cast<DWORD>(error.code);
  // Wine has no text for this one.
  if (code == kErrorIsAFolder) return "Is a folder";
  // In UTF-16, as the system has it, then as the program's bytes (the
  // ANSI form would be of another code page than the rest of the message).
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    if (FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0,
                       nullptr) != 0) {
      break;
    }
  }
  if (text == nullptr) return "error " + std::to_string(code);
  std::string message = Narrow(text);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

void FailWith(const std::string& what, const char* doing, SystemError error) {
  std::string message = std::string("cannot ") + doing + " " + what + ": " + DescribeError(error);
  // A file that another program holds open cannot be replaced, and often
  // not opened either; a file the access control list forbids is another
  // matter. (Standard output is no file named here.)
  if (what.starts_with('\'') && BlamesAnotherProgram(error.code)) {
    message += " (is it open in another program?)";
  }
  throw Failure(kExitInputOutput, message);
}

#else

SystemError LastSystemError() { return {static_cast<unsigned long>(errno)}; }

SystemError ErrorOf(KnownError known) {
  switch (known) {
    case KnownError::kIsAFolder:
      return {EISDIR};
    case KnownError::kNameTooLong:
      return {ENAMETOOLONG};
    case KnownError::kAllNamesTaken:
      return {EEXIST};
    case KnownError::kBadDescriptor:
      return {EBADF};
    case KnownError::kInputOutput:
      break;
  }
  return {EIO};
}

std::string DescribeError(SystemError error) { return std::strerror(static_cast<int>(error.code)); }

void FailWith(const std::string& what, const char* doing, SystemError error) {
  throw Failure(kExitInputOutput,
                std::string("cannot ") + doing + " " + what + ": " + DescribeError(error));
}

#endif

std::string QuoteName(std::string_view name) {
  const auto plain = [](unsigned char c) { return c >= 0x20 && c != 0x7F && c != '\''; };
  std::string quoted = "'";
  bool inQuotes = true;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (plain(byte)) {
      if (!inQuotes) quoted += '\'';
      inQuotes = true;
      quoted += c;
      continue;
    }
    if (inQuotes) quoted += '\'';
    inQuotes = false;
    if (c == '\'') {
      quoted += "\\'";
      continue;
    }
    static constexpr std::string_view kEscapes = "\a\b\t\n\v\f\r";
    static constexpr std::string_view kLetters = "abtnvfr";
    const std::size_t escape = kEscapes.find(c);
    char piece[8];
    if (escape != std::string_view::npos) {
      std::snprintf(piece, sizeof piece, "$'\\%c'", kLetters[escape]);
    } else {
      std::snprintf(piece, sizeof piece, "$'\\%03o'", byte);
    }
    quoted += piece;
  }
  if (inQuotes) quoted += '\'';
  return quoted;
}

}  // namespace plimsett::cli
