// bytesettext.exe run by a Windows test program: a folder of each test's
// own, and runs of the program with its standard streams on files there.
// The program's path is the first argument after gtest's own.
#pragma once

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

// The command line that starts the program with `arguments`, each quoted.
std::string CommandLine(const std::vector<std::string>& arguments);

}  // namespace plimsett::cli_test
