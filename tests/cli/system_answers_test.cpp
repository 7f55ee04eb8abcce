// bytesettext.exe's decisions on Windows' answers to reads, writes, file
// identities and the console's names, fed the answers a real Windows
// gives where Wine gives others or none (no Ctrl+C at a console read, no
// ReFS). Each case names the Microsoft documentation page the answer is
// taken from. Typed text is typed_text_test.cpp's, replacing a file
// replace_answers_test.cpp's.
#include <windows.h>

#include <string>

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
