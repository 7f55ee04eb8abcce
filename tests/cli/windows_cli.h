// bytesettext.exe run by a Windows test program: a folder of each test's
// own, and runs of the program with its standard streams on files there.
// The program's path is the first argument after gtest's own.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plimsett::cli_test {

// The path of bytesettext.exe.
const std::string& ProgramUnderTest();

// Names in these tests are UTF-8, turned into the system's UTF-16 where
// they meet it (by MultiByteToWideChar, not by the program's own code).
std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const std::wstring& wide);

// Files of the test's folder as the program's standard streams; an empty
// name leaves the stream as it is. Standard output replaces `out`, or with
// `appendOut` is added to its end (as >>).
struct Streams {
  std::string in;
  std::string out;
  std::string err;
  bool appendOut = false;
};

class WindowsCliTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's folder, and a name in it, as UTF-8.
  std::string PathOf(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // The names of everything in the folder, or in `folder` of it, sorted:
  // shows leftovers.
  std::vector<std::string> Names(const std::string& folder = "") const;

  // Runs the program in the test's own working folder and returns its
  // exit status. The files are opened in
  // text mode, the C runtime's default for standard streams, which the
  // child inherits with them: the program has to switch to binary mode.
  int Run(const std::vector<std::string>& arguments, const Streams& streams = {}) const;
  int Run(const std::vector<std::string>& arguments, const std::string& in,
          const std::string& out) const {
    return Run(arguments, Streams{in, out, {}, false});
  }

 private:
  std::filesystem::path dir_;
};

// A file opened sharing everything, as another program may hold it.
HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition);

// A console handler that lets Ctrl+C and Ctrl+Break pass the test by, so
// that it outlives those it sends to the program under test.
BOOL WINAPI IgnoreCtrlCAndBreak(DWORD event);

// The command line that starts the program with `arguments`, each quoted.
std::string CommandLine(const std::vector<std::string>& arguments);

// The program started in the background with the given standard handles,
// for tests that watch or stop it while it runs.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, DWORD flags, HANDLE in, HANDLE out, HANDLE err) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring line = WideOf(CommandLine(arguments));
    started_ = CreateProcessW(WideOf(ProgramUnderTest()).c_str(), line.data(), nullptr, nullptr,
                              TRUE, flags, nullptr, nullptr, &startup, &process_);
  }
  ~Child() {
    if (!started_) return;
    End();
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Ends a program that is still running, as a test that failed must.
  void End() const {
    if (!Running()) return;
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, INFINITE);
  }

  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code, or STILL_ACTIVE when it has not ended within `ms`.
  DWORD Wait(DWORD ms) const {
    if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

// A handle the child inherits.
class Inherited {
 public:
  explicit Inherited(HANDLE handle) : handle_(handle) {
    if (handle_ != INVALID_HANDLE_VALUE) SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, 1);
  }
  ~Inherited() { Close(); }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;
  HANDLE get() const { return handle_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace plimsett::cli_test
