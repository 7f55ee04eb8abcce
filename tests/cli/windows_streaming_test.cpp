// bytesettext.exe with standard input a pipe that stays open: a failure in
// writing the result ends the program then, not once more input comes.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

class WindowsStreaming : public WindowsCliTest {};

// decode --code-page refuses a byte on the conversion's second thread while
// the first waits in a read of the pipe, which the test holds open: the
// program ends with the refusal, and leaves OUT as it was and no temporary
// file. The deadline only keeps a program that waits for more from hanging
// the test.
TEST_F(WindowsStreaming, ARefusalEndsTheProgramWhileTheInputStaysOpen) {
  Write("out", "kept");
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
  Inherited in(pipeRead);
  Inherited err(CreateFileW(WideOf(PathOf("err")).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  Child child({"decode", "--code-page=936", "-o", PathOf("out")}, 0, in.get(), err.get(),
              err.get());
  ASSERT_TRUE(child.started());
  in.Close();
  const std::string input = "97,255,";
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(pipeWrite, input.data(), static_cast<DWORD>(input.size()), &put, nullptr));
  const DWORD status = child.Wait(20000);
  CloseHandle(pipeWrite);
  child.End();
  err.Close();
  EXPECT_EQ(status, 2u) << "the program waited for more input";
  EXPECT_NE(Read("err").find("byte FF at offset 1 is no character of code page 936"),
            std::string::npos)
      << Read("err");
  EXPECT_EQ(Read("out"), "kept");
  EXPECT_EQ(Names(), (std::vector<std::string>{"err", "out"}));
}

}  // namespace
}  // namespace plimsett::cli_test
