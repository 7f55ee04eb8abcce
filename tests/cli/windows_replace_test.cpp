// What bytesettext.exe keeps of a file it replaces, and how it puts the
// result in place while another program looks at the file.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/windows_cli.h"

namespace plimsett::cli_test {
namespace {

class WindowsReplace : public WindowsCliTest {
 protected:
  // The file "err" of the test's folder, made anew, for a child's
  // standard error.
  HANDLE NewErrorFile() const {
    return CreateFileA(PathOf("err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_ALWAYS, 0, nullptr);
  }

  void Encode(const std::string& out) {
    Write("in", "abc");
    ASSERT_EQ(Run({"encode", "-o", PathOf(out)}, Streams{"in", {}, "err", false}), 0)
        << Read("err");
    EXPECT_EQ(Read(out), "97,98,99");
  }
};

FILETIME CreationTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &facts));
  return facts.ftCreationTime;
}

// `attrib +h h.txt; bytesettext encode a.txt -o h.txt` leaves it hidden
// ("A H", not "A"), and its creation time is the old one's.
TEST_F(WindowsReplace, KeepsAttributesAndCreationTime) {
  const struct {
    const char* what;
    DWORD attributes;
  } kCases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"hidden, not indexed", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
      {"plain", FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Write("out", "old");
    const HANDLE file = CreateFileA(PathOf("out").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME created{};
    created.dwHighDateTime = 0x01C00000;  // in 1999
    ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
    CloseHandle(file);
    ASSERT_TRUE(SetFileAttributesA(PathOf("out").c_str(), c.attributes));
    const DWORD before = GetFileAttributesA(PathOf("out").c_str());
    // Wine keeps no creation time of its own on a Linux file system.
    const FILETIME kept = CreationTimeOf(PathOf("out"));
    const bool creationTimeKept = CompareFileTime(&created, &kept) == 0;

    Encode("out");
    const DWORD keptAttributes =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    EXPECT_EQ(GetFileAttributesA(PathOf("out").c_str()) & keptAttributes, before & keptAttributes);
    EXPECT_NE(before & FILE_ATTRIBUTE_ARCHIVE, 0u);
    if (creationTimeKept) {
      const FILETIME after = CreationTimeOf(PathOf("out"));
      EXPECT_EQ(CompareFileTime(&created, &after), 0);
    } else {
      std::printf("creation time not checked: the file system keeps none that can be set\n");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in", "out"}));
    SetFileAttributesA(PathOf("out").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

std::string DaclOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "(none)";
  }
  char* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::string dacl = text != nullptr ? text : "(none)";
  LocalFree(text);
  LocalFree(descriptor);
  return dacl;
}

// A file whose access list was set by hand (protected from inheritance,
// only its owner and the system may use it) keeps that list, where a new
// file would let everyone read it. Wine 8 keeps no such list: skipped
// there.
TEST_F(WindowsReplace, KeepsTheAccessControlList) {
  Write("out", "old");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;;FA;;;OW)(A;;FA;;;SY)", SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  std::string path = PathOf("out");
  ASSERT_EQ(SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(descriptor);
  const std::string before = DaclOf(path);
  if (before.find(";;;WD)") != std::string::npos) {
    GTEST_SKIP() << "the file system keeps no list set by hand here (Wine): " << before;
  }
  Write("in", "abc");
  ASSERT_NE(DaclOf(PathOf("in")).find(";;;WD)"), std::string::npos)
      << "a new file is not readable by everyone here: " << DaclOf(PathOf("in"));

  Encode("out");
  EXPECT_EQ(DaclOf(path), before);
  EXPECT_EQ(DaclOf(PathOf("out")).find(";;;WD)"), std::string::npos);
}

// An alternate data stream (as a browser's "downloaded from the internet"
// mark) stays with the file. Wine keeps no such streams: the test says so.
TEST_F(WindowsReplace, KeepsAlternateDataStreams) {
  Write("out", "old");
  const HANDLE stream = CreateFileA((PathOf("out") + ":Zone.Identifier").c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, 0, nullptr);
  if (stream == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system keeps no streams";
  DWORD written = 0;
  WriteFile(stream, "[ZoneTransfer]\r\nZoneId=3\r\n", 26, &written, nullptr);
  CloseHandle(stream);
  // Wine makes a file of that name beside it instead.
  if (Names() != std::vector<std::string>{"out"}) {
    GTEST_SKIP() << "this file system keeps no streams (it made a file of the stream's name)";
  }

  Encode("out");
  EXPECT_EQ(Read("out:Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n");
}

// Another program (a virus scanner, an indexer) that holds the file open
// for a moment without letting it be deleted does not make the replace
// fail: it is tried again for a while, as git for Windows does.
TEST_F(WindowsReplace, WaitsForAProgramThatLooksBriefly) {
  Write("out", "old");
  Write("in", "abc");
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  Inherited in(readEnd);
  Inherited err(NewErrorFile());
  Child child({"encode", "-o", PathOf("out")}, 0, in.get(), err.get(), err.get());
  ASSERT_TRUE(child.started());
  in.Close();
  DWORD written = 0;
  WriteFile(writeEnd, "abc", 3, &written, nullptr);
  // Held without FILE_SHARE_DELETE from before the input ends until 50 ms
  // after: the program reaches its commit meanwhile.
  const HANDLE scanner =
      CreateFileA(PathOf("out").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  CloseHandle(writeEnd);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CloseHandle(scanner);
  EXPECT_EQ(child.Wait(10000), 0u);
  err.Close();
  EXPECT_EQ(Read("out"), "97,98,99") << Read("err");
  EXPECT_EQ(Names(), (std::vector<std::string>{"err", "in", "out"}));
}

// A program that holds OUT open without letting it be deleted keeps the
// program waiting for it; ended outright meanwhile (TerminateProcess,
// which nothing can catch), the program leaves no temporary file behind:
// it waits with its file marked for deletion.
TEST_F(WindowsReplace, EndedWhileWaitingForOutLeavesNothing) {
  Write("in", "abc");
  Write("out", "old");
  // Closed however the test ends: left open, OUT could not be removed, and
  // every later test of the folder would fail.
  const std::unique_ptr<void, decltype(&CloseHandle)> holder(
      CreateFileA(PathOf("out").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr),
      CloseHandle);
  ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
  // The waits of 1, 10, 20 and 40 ms take about 71 ms in all.
  for (const int after : {5, 15, 30, 45, 60}) {
    SCOPED_TRACE("ended " + std::to_string(after) + " ms after the temporary file appeared");
    Inherited in(CreateFileA(PathOf("in").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    Child child({"encode", "-o", PathOf("out")}, 0, in.get(), nullptr, nullptr);
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Names().size() == 2 && child.Running() && std::chrono::steady_clock::now() < deadline) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(after));
    ASSERT_TRUE(child.Running()) << "the program did not wait for OUT";
    child.End();
    EXPECT_EQ(Names(), (std::vector<std::string>{"in", "out"}));
  }
  EXPECT_EQ(Read("out"), "old");
}

// A name with a stream (notes.txt:extra) would make its temporary file a
// stream of a new file, which cannot be renamed into place: refused before
// anything is read (the input here never ends) or made.
TEST_F(WindowsReplace, StreamAsOutputIsRefusedAtOnce) {
  for (const std::string name : {"notes.txt:extra", "notes.txt::$DATA"}) {
    SCOPED_TRACE(name);
    for (const bool exists : {false, true}) {
      std::filesystem::remove_all(PathOf(""));
      std::filesystem::create_directories(PathOf(""));
      if (exists) Write("notes.txt", "old");
      HANDLE readEnd = nullptr;
      HANDLE writeEnd = nullptr;
      ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
      Inherited in(readEnd);
      Inherited err(NewErrorFile());
      Child child({"encode", "-o", PathOf(name)}, 0, in.get(), nullptr, err.get());
      ASSERT_TRUE(child.started());
      EXPECT_EQ(child.Wait(10000), 1u);
      CloseHandle(writeEnd);
      err.Close();
      EXPECT_NE(Read("err").find("'" + PathOf(name) + "' names an alternate data stream"),
                std::string::npos)
          << Read("err");
      std::vector<std::string> expected = {"err"};
      if (exists) expected.push_back("notes.txt");
      EXPECT_EQ(Names(), expected);
      if (exists) {
        EXPECT_EQ(Read("notes.txt"), "old");
      }
    }
  }
}

// A folder given as the input is named for what it is (the C runtime said
// "Permission denied").
TEST_F(WindowsReplace, FolderAsInputIsSaidToBeOne) {
  std::filesystem::create_directories(PathOf("folder"));
  EXPECT_EQ(Run({"encode", PathOf("folder")}, Streams{{}, "out", "err", false}), 1);
  EXPECT_NE(Read("err").find("'" + PathOf("folder") + "': Is a folder"), std::string::npos)
      << Read("err");
}

}  // namespace
}  // namespace plimsett::cli_test
