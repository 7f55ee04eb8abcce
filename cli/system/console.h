// Text for a person at a Windows console, and text a person types there.
// Written as bytes, text shows in the console's own code page (the OEM
// one, 437 or 936, not the ANSI code page the program speaks, and never
// UTF-8 unless set so), so bytesettext writes to a console as UTF-16
// through WriteConsoleW, converted from the code page the text is in,
// whatever the console's; and reads what is typed as UTF-16 too. Anything
// else (a file, a pipe, and every stream on Linux) gets the bytes as they
// are.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace plimsett::cli {

// The code page of text bytesettext writes.
enum class TextCodePage {
  kUtf8,  // messages, --help, and what --code-page writes
  kAnsi,  // the system's ANSI code page: what decode writes without --code-page
};

// Standard output while it is a console.
class Console {
 public:
  // A Console for standard output where that is a Windows console, none
  // where it is anything else.
  static std::unique_ptr<Console> ForStandardOutput(TextCodePage codePage);
  // A Console for the console's screen, where `path` names it (CON,
  // CONOUT$); none where it names anything else. Throws Failure where it
  // names the screen and the process has no console.
  static std::unique_ptr<Console> ForPath(const std::string& path, TextCodePage codePage);
  virtual ~Console() = default;

  // Shows `size` bytes. A character cut at the end is kept until the next
  // call completes it. False (LastSystemError() says why) if the console
  // takes no more.
  virtual bool Write(const char* data, std::size_t size) = 0;
  // Shows what a cut character left over (as the console shows bytes
  // that are no character). False as Write.
  virtual bool Finish() = 0;
};

// An input that is a console: what is typed, read as UTF-16 (ReadConsoleW)
// and converted to the code page the program reads, as the window would
// have it, whatever the console's own input code page (437 or 850 on a
// Western system, where the ANSI code page is 1252). Standard input at a
// console, and the console named as FILE (CON, CONIN$), alike: read as
// bytes, the console gives them in its own input code page.
class ConsoleInput {
 public:
  // None where `fd` is anything else (and on Linux). `name` is the
  // input's, for messages.
  static std::unique_ptr<ConsoleInput> For(int fd, TextCodePage codePage, const std::string& name);
  virtual ~ConsoleInput() = default;

  // Reads what is typed, up to `size` bytes: 0 at the end (Ctrl+Z at the
  // start of a line), -1 on an error (LastSystemError() says which), a
  // read cancelled (CancelSynchronousIo) among them. A read cut by Ctrl+C
  // is read again: it is no end of the input. Throws Failure for a typed
  // character the code page has no form for.
  virtual long Read(char* buffer, std::size_t size) = 0;
};

// Writes one message, a line with its line end, to standard error: on a
// Windows console as UTF-16, elsewhere (a file, a pipe, Linux) as the
// UTF-8 bytes it is. Failures go unreported: there is nowhere to report
// them.
void WriteMessage(std::string_view line);

}  // namespace plimsett::cli
