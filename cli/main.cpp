// bytesettext: the byte-set text conversions of Plimsett's window, for
// whole files and for scripts.
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/system/console.h"
#include "cli/system/platform.h"
#include "cli/system/system_path.h"
#include "core/result_size.h"
#include "encodings/code_page.h"

namespace plimsett::cli {

using encodings::CodePageUnavailable;
namespace {

void WriteText(std::string_view text) {
  Output output("-", TextCodePage::kUtf8);
  output.Write(text.data(), text.size());
  output.Commit();
}

void Run(const Invocation& invocation) {
  switch (invocation.action) {
    case Action::kHelp:
      return WriteText(UsageText());
    case Action::kVersion:
      return WriteText(VersionText());
    case Action::kListCodePages:
      return WriteText(CodePageListText());
    case Action::kEncode:
    case Action::kDecode:
      break;
  }
  // The code page is opened before any file is touched. One that
  // --code-page does not take is a usage error; one this system cannot
  // convert is not: the command line was right.
  std::optional<CodePage> codePage;
  try {
    if (invocation.codePage != 0) codePage.emplace(invocation.codePage);
  } catch (const CodePageUnavailable& unavailable) {
    const bool usage = unavailable.reason() == CodePageUnavailable::Reason::kNotSupported;
    throw Failure(usage ? kExitUsage : kExitInputOutput, unavailable.what());
  }
  CodePage* const converter = codePage ? &*codePage : nullptr;
  // Typed text is read as the ANSI code page's, as the window takes it
  // (full-width digits among the numbers of decode), or as UTF-8 with
  // --code-page, which both commands then turn into the code page.
  const bool typedUtf8 = converter != nullptr;
  // The input is opened first, so a missing input leaves no file behind.
  Input input(invocation.input, typedUtf8 ? TextCodePage::kUtf8 : TextCodePage::kAnsi);
  // With a code page the text outside is UTF-8, or UTF-16 after its mark;
  // decode reads what is no UTF-16 there as the page does.
  if (converter != nullptr) input.ReadUtf16AfterItsMark(invocation.action == Action::kDecode);
  // Encode writes ASCII, which reads the same in either; decode writes the
  // bytes it decodes, which are text of the ANSI code page, or of UTF-8
  // with --code-page.
  const bool ansiText = invocation.action == Action::kDecode && converter == nullptr;
  Output output(invocation.output, ansiText ? TextCodePage::kAnsi : TextCodePage::kUtf8);
  // Output written through to the input file, appended, would be read back
  // as more input and grow without end; written over it, it would lose the
  // input. (-o OUT onto the input is safe: OUT is replaced only at the end.)
  if (output.writesThrough() && SameRegularFile(input.fd(), output.fd())) {
    throw Failure(kExitInputOutput, output.name() + " is the same file as " + input.name() +
                                        ": nothing was written (to convert a file in place, "
                                        "use -o)");
  }
  std::optional<std::string> dropped;
  if (invocation.action == Action::kEncode) {
    EncodeStream(input, output, invocation.chunkSize, converter, invocation.form);
    // At a terminal the prompt comes on a line of its own; a file or a
    // pipe gets exactly the byte-set text.
    if (output.atTerminal()) output.Write("\n", 1);
  } else {
    dropped = DecodeStream(input, output, invocation.chunkSize, converter, invocation.strict,
                           invocation.form);
  }
  input.Close();
  output.Commit();
  // What the window's reading lost is said, and changes neither the output
  // nor the status.
  if (dropped && !invocation.quiet) {
    WriteMessage("bytesettext: warning: " + input.name() + ": " + *dropped +
                 " (decode --strict refuses such pieces; -q leaves out this warning)\n");
  }
}

}  // namespace
}  // namespace plimsett::cli

namespace plimsett::cli {
namespace {

int Main(const std::vector<std::string>& arguments) {
  PrepareProcess();
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  try {
    Run(ParseCommandLine(words));
    return kExitDone;
  } catch (const Failure& failure) {
    WriteMessage(std::string("bytesettext: ") + failure.what() + "\n");
    return failure.status();
  } catch (const plimsett::ResultTooLarge& tooLarge) {
    WriteMessage("bytesettext: out of memory: a result of " + std::to_string(tooLarge.bytes()) +
                 " bytes cannot be held\n");
    return kExitInputOutput;
  } catch (const std::bad_alloc&) {
    WriteMessage("bytesettext: out of memory\n");
    return kExitInputOutput;
  } catch (const std::exception& unexpected) {
    // Whatever else fails (std::random_device, for one) is reported too,
    // and the stack unwound on the way here has removed the temporary file.
    WriteMessage(std::string("bytesettext: ") + unexpected.what() + "\n");
    return kExitInputOutput;
  } catch (...) {
    WriteMessage("bytesettext: unexpected failure\n");
    return kExitInputOutput;
  }
}

}  // namespace
}  // namespace plimsett::cli

// The arguments, without the program's name, as the program's bytes: on
// Windows the command line as the system holds it, in UTF-16, turned into
// WTF-8 (never squeezed through the ANSI code page, which has no form for
// most names).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(plimsett::cli::Narrow(argv[i]));
  return plimsett::cli::Main(arguments);
}
#else
int main(int argc, char** argv) {
  return plimsett::cli::Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
