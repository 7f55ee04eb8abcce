// bytesettext.exe's streams that are no file on a disk: devices named with
// -o, pipes in and out, and standard handles the program was started
// without.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

class WindowsStreams : public WindowsCliTest {};

// `-o NUL` is written as /dev/null is on Linux: at once, whatever the
// spelling, and nothing is made beside it.
TEST_F(WindowsStreams, NullDeviceAsOutput) {
  for (const std::string name : {"NUL", "nul", "NUL:", "\\\\.\\NUL"}) {
    SCOPED_TRACE(name);
    Write("in", "abc");
    EXPECT_EQ(Run({"encode", PathOf("in"), "-o", name}, Streams{{}, {}, "err", false}), 0)
        << Read("err");
    EXPECT_EQ(Read("err"), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in"}));
  }
}

// Other device names are devices too, whether or not the device is there
// (a console, a port): written when it opens, refused at once when not,
// and never a file of that name made or replaced at the end.
TEST_F(WindowsStreams, OtherDeviceNamesAreNoFiles) {
  // A pipe that is not there, by a name longer than any device's.
  for (const std::string name :
       {"CON", "COM9", "LPT8", "con.txt", "\\\\.\\pipe\\bytesettext-a-pipe-that-nobody-has-made"}) {
    SCOPED_TRACE(name);
    Write("in", "abc");
    const int status = Run({"encode", PathOf("in"), "-o", name}, Streams{{}, {}, "err", false});
    if (status != 0) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(Read("err").find("cannot open '" + name + "'"), std::string::npos) << Read("err");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in"}));
    EXPECT_FALSE(std::filesystem::exists(name)) << "a file was made";
  }
}

// Messages redirected to a file end in LF, as --help and the results do:
// standard error is no text-mode stream either.
TEST_F(WindowsStreams, MessagesEndInLineFeed) {
  EXPECT_EQ(Run({"encode", PathOf("missing")}, Streams{{}, {}, "err", false}), 1);
  const std::string message = Read("err");
  ASSERT_NE(message.find("cannot open"), std::string::npos) << message;
  EXPECT_EQ(message.find('\r'), std::string::npos) << message;
  EXPECT_TRUE(message.ends_with("\n")) << message;
}

// `bytesettext encode big | head -c10`: the reader takes a little and
// goes, or was never there. The program ends without a word, with the
// status a shell gives a process that SIGPIPE ended (141), as git for
// Windows does. Wine says ERROR_PIPE_NOT_CONNECTED to a write after the
// reader went, where WriteFile's page documents ERROR_BROKEN_PIPE
// (SystemAnswers.AWriteEndsSilentlyOnlyWhereTheReaderWent).
TEST_F(WindowsStreams, BrokenPipeEndsSilently) {
  for (const std::string command : {"encode", "decode"}) {
    for (const DWORD taken : {0, 10}) {
      SCOPED_TRACE(command + (taken == 0 ? ", no reader" : ", a reader that takes 10 bytes"));
      std::string big;
      while (big.size() < 1 << 20) big += command == "encode" ? "abcdefgh" : "97,98,";
      Write("in", big);
      HANDLE readEnd = nullptr;
      HANDLE writeEnd = nullptr;
      ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
      if (taken == 0) CloseHandle(readEnd);
      Inherited out(writeEnd);
      Inherited err(CreateFileA(PathOf("err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
      Child child({command, PathOf("in")}, 0, nullptr, out.get(), err.get());
      ASSERT_TRUE(child.started());
      out.Close();
      if (taken > 0) {
        std::string head;
        char buffer[10];
        DWORD got = 0;
        while (head.size() < taken &&
               ReadFile(readEnd, buffer, static_cast<DWORD>(taken - head.size()), &got, nullptr) &&
               got > 0) {
          head.append(buffer, got);
        }
        CloseHandle(readEnd);
        EXPECT_EQ(head, command == "encode" ? "97,98,99,1"
                                            : "abababab"
                                              "ab");
      }
      EXPECT_EQ(child.Wait(10000), 141u);
      err.Close();
      EXPECT_EQ(Read("err"), "");
    }
  }
}

// A pipe of messages, read as messages: its writing end, and its reading
// end for the program to inherit as standard input.
struct MessagePipe {
  explicit MessagePipe(const wchar_t* what) {
    const std::wstring name = L"\\\\.\\pipe\\bytesettext-" + std::wstring(what) + L"-" +
                              std::to_wstring(GetCurrentProcessId());
    write = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE, 1, 4096, 4096,
                             0, nullptr);
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    read = CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inheritable,
                       OPEN_EXISTING, 0, nullptr);
    DWORD mode = PIPE_READMODE_MESSAGE;
    ready = write != INVALID_HANDLE_VALUE && read != INVALID_HANDLE_VALUE &&
            SetNamedPipeHandleState(read, &mode, nullptr, nullptr);
  }
  ~MessagePipe() {
    CloseRead();
    CloseWrite();
  }
  MessagePipe(const MessagePipe&) = delete;
  MessagePipe& operator=(const MessagePipe&) = delete;

  // Writes one message; whether it was written whole.
  bool Send(const std::string& message) const {
    DWORD put = 0;
    return WriteFile(write, message.data(), static_cast<DWORD>(message.size()), &put, nullptr) &&
           put == message.size();
  }
  void CloseRead() {
    if (read != INVALID_HANDLE_VALUE) CloseHandle(read);
    read = INVALID_HANDLE_VALUE;
  }
  void CloseWrite() {
    if (write != INVALID_HANDLE_VALUE) CloseHandle(write);
    write = INVALID_HANDLE_VALUE;
  }

  HANDLE write = INVALID_HANDLE_VALUE;
  HANDLE read = INVALID_HANDLE_VALUE;  // inheritable
  bool ready = false;
};

// A producer may write 0 bytes (WriteFile with nNumberOfBytesToWrite 0),
// which the reader's ReadFile returns as TRUE with 0 bytes: no end of the
// input, which goes on until the writer closes its end. Wine passes an
// empty write on as an empty read only on a pipe of messages read as
// messages (on a pipe of bytes it drops it), so the input is one such.
// The program is waiting in a read when the empty write comes.
TEST_F(WindowsStreams, AnEmptyWriteIsNoEndOfThePipe) {
  MessagePipe in(L"empty-write");
  ASSERT_TRUE(in.ready);
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
  Inherited out(outWrite);
  Child child({"encode"}, 0, in.read, out.get(), nullptr);
  ASSERT_TRUE(child.started());
  in.CloseRead();
  out.Close();
  const auto write = [&](const std::string& bytes) { EXPECT_TRUE(in.Send(bytes)); };
  std::string result;
  const auto readMore = [&] {
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(outRead, buffer, sizeof buffer, &got, nullptr)) return false;
    result.append(buffer, got);
    return true;
  };
  write("abc");
  // The program has converted what came, and reads again.
  while (result.size() < 8 && readMore()) {
  }
  ASSERT_EQ(result, "97,98,99");
  Sleep(100);
  write("");
  Sleep(100);
  write("def");
  in.CloseWrite();
  while (readMore()) {
  }
  CloseHandle(outRead);
  EXPECT_EQ(child.Wait(10000), 0u);
  EXPECT_EQ(result, "97,98,99,100,101,102");
}

// A message longer than the read comes in parts: ReadFile returns FALSE,
// "GetLastError returns ERROR_MORE_DATA. The remainder of the message can
// be read by a subsequent call"
// (https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-readfile,
// "Pipes"). Each part is input like any other, and the run goes on to the
// end of the last message: with --code-page, whose first read asks for 2
// bytes, and at a chunk size that cuts messages and characters anywhere.
TEST_F(WindowsStreams, LongMessagesOfAMessagePipeComeWhole) {
  const std::string unit = "中文abc";
  std::string message;
  while (message.size() < 100000) message += unit;
  const struct {
    std::vector<std::string> arguments;
    std::string numbers;  // of each 中文abc
  } kCases[] = {
      {{"encode", "--code-page=936"}, "214,208,206,196,97,98,99"},
      {{"encode", "--code-page=936", "--chunk-size=7"}, "214,208,206,196,97,98,99"},
      {{"encode"}, "228,184,173,230,150,135,97,98,99"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.back());
    MessagePipe in(L"long-messages");
    ASSERT_TRUE(in.ready);
    Inherited out(OpenShared(PathOf("out"), GENERIC_WRITE, CREATE_ALWAYS));
    Inherited err(OpenShared(PathOf("err"), GENERIC_WRITE, CREATE_ALWAYS));
    Child child(c.arguments, 0, in.read, out.get(), err.get());
    ASSERT_TRUE(child.started());
    in.CloseRead();
    EXPECT_TRUE(in.Send(message));
    EXPECT_TRUE(in.Send(message));
    in.CloseWrite();
    const DWORD status = child.Wait(20000);
    child.End();
    out.Close();
    err.Close();
    EXPECT_EQ(status, 0u) << Read("err");
    std::string expected;
    for (std::size_t i = 0; i < 2 * message.size() / unit.size(); ++i) {
      expected += (i == 0 ? "" : ",") + c.numbers;
    }
    EXPECT_TRUE(Read("out") == expected)
        << Read("out").size() << " bytes, " << expected.size() << " expected";
  }
}

// A process without a console (started detached, as by a service or a
// scheduled task) has no screen: `-o CONOUT$` is refused, and no file of
// that name is made in the current folder in its place.
TEST_F(WindowsStreams, ConsoleScreenWithoutAConsoleIsRefused) {
  Write("in", "97,98,99");
  wchar_t previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(WideOf(PathOf("")).c_str()));
  for (const std::string name : {"CONOUT$", "\\\\.\\CONOUT$", "CON"}) {
    SCOPED_TRACE(name);
    Inherited in(CreateFileA(PathOf("in").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    Inherited err(CreateFileA(PathOf("err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, 0, nullptr));
    Child child({"decode", "-o", name}, DETACHED_PROCESS, in.get(), err.get(), err.get());
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.Wait(10000), 1u);
    err.Close();
    EXPECT_NE(Read("err").find("cannot open '" + name + "'"), std::string::npos) << Read("err");
    EXPECT_NE(Read("err").find("without a console"), std::string::npos) << Read("err");
    EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in"}));
  }
  SetCurrentDirectoryW(previous);
}

// What has come through a pipe is converted and written before the program
// waits for more: `(echo abc & pause) | bytesettext encode` shows 97,98,99
// at once.
TEST_F(WindowsStreams, ResultOfWhatHasComeIsWrittenAtOnce) {
  struct Case {
    const char* command;
    std::string first, firstResult, second, whole;
  };
  for (const Case& c : {Case{"encode", "abc", "97,98,99", "def", "97,98,99,100,101,102"},
                        Case{"decode", "97,98,99,", "abc", "100", "abcd"}}) {
    SCOPED_TRACE(c.command);
    HANDLE inRead = nullptr;
    HANDLE inWrite = nullptr;
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    Inherited in(inRead);
    Inherited out(outWrite);
    Child child({c.command}, 0, in.get(), out.get(), nullptr);
    ASSERT_TRUE(child.started());
    in.Close();
    out.Close();
    DWORD put = 0;
    ASSERT_TRUE(
        WriteFile(inWrite, c.first.data(), static_cast<DWORD>(c.first.size()), &put, nullptr));
    // Read what comes out; the first result must come while the input is
    // still open.
    std::string result;
    const auto readMore = [&] {
      char buffer[256];
      DWORD got = 0;
      if (!ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) || got == 0) return false;
      result.append(buffer, got);
      return true;
    };
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (result.size() < c.firstResult.size() && GetTickCount64() < deadline) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(outRead, nullptr, 0, nullptr, &waiting, nullptr)) break;
      if (waiting > 0) {
        readMore();
      } else {
        Sleep(5);
      }
    }
    EXPECT_EQ(result, c.firstResult) << "nothing came out before the input ended";
    ASSERT_TRUE(
        WriteFile(inWrite, c.second.data(), static_cast<DWORD>(c.second.size()), &put, nullptr));
    CloseHandle(inWrite);
    while (readMore()) {
    }
    CloseHandle(outRead);
    EXPECT_EQ(child.Wait(10000), 0u);
    EXPECT_EQ(result, c.whole);
  }
}

// Started without standard output, the program does not take its input
// file for standard output; the result has nowhere to go, which is said.
TEST_F(WindowsStreams, WithoutStandardOutput) {
  Write("in", "abc");
  Inherited err(CreateFileA(PathOf("err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, 0, nullptr));
  Child child({"encode", PathOf("in")}, 0, nullptr, nullptr, err.get());
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.Wait(10000), 1u);
  err.Close();
  EXPECT_NE(Read("err").find("cannot write standard output"), std::string::npos) << Read("err");
  EXPECT_EQ(Read("err").find("open in another program"), std::string::npos) << Read("err");
  EXPECT_EQ(Read("in"), "abc");
}

}  // namespace
}  // namespace plimsett::cli_test
