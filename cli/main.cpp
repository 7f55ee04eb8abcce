// bytesettext: the byte-set text conversions of Plimsett's window, for
// whole files and for scripts.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <span>

#include "encodings/code_page.h"
#include "cli/command_line.h"
#include "cli/convert.h"
#include "cli/failure.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "core/result_size.h"

namespace plimsett::cli {

using encodings::CodePageUnavailable;
namespace {

void WriteText(std::string_view text) {
  Output output("-");
  output.Write(text.data(), text.size());
}

void Run(const Invocation& invocation) {
  switch (invocation.action) {
    case Action::kHelp:
      return WriteText(UsageText());
    case Action::kVersion:
      return WriteText(VersionText());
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
  // The input is opened first, so a missing input leaves no file behind.
  Input input(invocation.input);
  Output output(invocation.output);
  // Output written through to the input file, appended, would be read back
  // as more input and grow without end; written over it, it would lose the
  // input. (-o OUT onto the input is safe: OUT is replaced only at the end.)
  if (output.writesThrough() && SameRegularFile(input.fd(), output.fd())) {
    throw Failure(kExitInputOutput, output.name() + " is the same file as " + input.name() +
                                        ": nothing was written (to convert a file in place, "
                                        "use -o)");
  }
  if (invocation.action == Action::kEncode) {
    EncodeStream(input, output, invocation.chunkSize, converter);
  } else {
    DecodeStream(input, output, invocation.chunkSize, converter);
  }
  input.Close();
  output.Commit();
}

}  // namespace
}  // namespace plimsett::cli

int main(int argc, char** argv) {
  using namespace plimsett::cli;
  PrepareProcess();
  try {
    Run(ParseCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0)));
    return kExitDone;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "bytesettext: %s\n", failure.what());
    return failure.status();
  } catch (const plimsett::ResultTooLarge& tooLarge) {
    std::fprintf(stderr, "bytesettext: out of memory: a result of %llu bytes cannot be held\n",
                 static_cast<unsigned long long>(tooLarge.bytes()));
    return kExitInputOutput;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "bytesettext: out of memory\n");
    return kExitInputOutput;
  } catch (const std::exception& unexpected) {
    // Whatever else fails (std::random_device, for one) is reported too,
    // and the stack unwound on the way here has removed the temporary file.
    std::fprintf(stderr, "bytesettext: %s\n", unexpected.what());
    return kExitInputOutput;
  } catch (...) {
    std::fprintf(stderr, "bytesettext: unexpected failure\n");
    return kExitInputOutput;
  }
}
