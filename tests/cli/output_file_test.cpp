// What -o does to the file it names when the conversion succeeds.
#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/child_process.h"
#include "tests/cli/temp_dir.h"

namespace plimsett::cli_test {
namespace {

struct stat StatOf(const std::string& path) {
  struct stat facts {};
  EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
  return facts;
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "(no link)" : std::string(target, static_cast<std::size_t>(length));
}

void ExpectEncodesAbcTo(const std::string& out) {
  const Result result = RunProgram({"encode", "-o", out}, "abc");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// The permissions of a replaced file carry over to its new content.
TEST(OutputFile, KeepsThePermissionsOfTheFileItReplaces) {
  const TempDir dir;
  dir.Write("out", "old");
  ASSERT_EQ(chmod(dir.PathOf("out").c_str(), 0604), 0);
  const Result result = RunProgram({"encode", "-o", dir.PathOf("out")}, "abc");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(dir.Read("out"), "97,98,99");
  struct stat facts {};
  ASSERT_EQ(stat(dir.PathOf("out").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0604u);
}

// A new file gets what any new file gets: 0666 less the umask, whichever
// kind of temporary file it was made as.
TEST(OutputFile, NewFileHasTheModeTheUmaskLeaves) {
  for (const char* calls : {"", "O_TMPFILE"}) {
    for (const int umask : {022, 077, 002, 0}) {
      SCOPED_TRACE(std::string(*calls != 0 ? "named" : "unnamed") + ", umask 0" +
                   std::to_string(umask / 8) + std::to_string(umask % 8));
      const TempDir dir;
      Launch launch;
      launch.arguments = {"encode", "-o", dir.PathOf("out")};
      launch.input = "abc";
      launch.umask = umask;
      launch.environment = {std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY,
                            std::string("BYTESETTEXT_FAIL=") + calls};
      const Result result = RunProgram(launch);
      ASSERT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(StatOf(dir.PathOf("out")).st_mode & 07777, 0666u & ~static_cast<unsigned>(umask));
    }
  }
}

// Root replacing another user's file leaves it that user's.
TEST(OutputFile, KeepsTheOwnerOfTheFileItReplaces) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const TempDir dir;
  const std::string out = dir.Write("out", "old");
  ASSERT_EQ(chown(out.c_str(), 4321, 4322), 0);
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  ExpectEncodesAbcTo(out);
  EXPECT_EQ(dir.Read("out"), "97,98,99");
  const struct stat facts = StatOf(out);
  EXPECT_EQ(facts.st_uid, 4321u);
  EXPECT_EQ(facts.st_gid, 4322u);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
}

// The input is read whole before the result takes its place, so a file
// can be converted in place, larger than a chunk or not.
TEST(OutputFile, CanBeTheInputItself) {
  for (const std::string size : {"2", "65536"}) {
    SCOPED_TRACE("chunk size " + size);
    const TempDir dir;
    const std::string file = dir.Write("file", "abc");
    Result result = RunProgram({"encode", file, "-o", file, "--chunk-size=" + size});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.Read("file"), "97,98,99");
    result = RunProgram({"decode", file, "-o", file, "--chunk-size=" + size});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.Read("file"), "abc");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"file"});
  }
}

struct LinkCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name, where it points
  std::string target;                                      // the file written
  bool targetExists;
};

// "out" is the link named with -o; "sub" is a folder.
const std::vector<LinkCase> kLinkCases = {
    {"link beside its file", {{"out", "target"}}, "target", true},
    {"link into another folder", {{"out", "sub/target"}}, "sub/target", true},
    {"link from that folder back",
     {{"out", "sub/back"}, {"sub/back", "../target"}},
     "target",
     true},
    {"link to nothing yet", {{"out", "sub/new"}}, "sub/new", false},
};

// The file a link points to is written, beside itself, and the link stays.
TEST(OutputFile, ThroughALinkWritesTheFileItPointsTo) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    ASSERT_EQ(mkdir(dir.PathOf("sub").c_str(), 0755), 0);
    if (c.targetExists) dir.Write(c.target, "old");
    std::vector<std::string> names = {"sub", c.target};
    for (const auto& [name, pointsTo] : c.links) {
      ASSERT_EQ(symlink(pointsTo.c_str(), dir.PathOf(name).c_str()), 0);
      names.push_back(name);
    }

    ExpectEncodesAbcTo(dir.PathOf("out"));
    EXPECT_EQ(dir.Read(c.target), "97,98,99");
    for (const auto& [name, pointsTo] : c.links) EXPECT_EQ(LinkTarget(dir.PathOf(name)), pointsTo);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.AllNames(), names) << "a temporary file was left behind";
  }
}

// A name as long as the file system takes gets a temporary file that fits
// too, whatever its characters; and the folder's path does not count.
TEST(OutputFile, LongestNamesAndPaths) {
  std::string chinese;
  while (chinese.size() + 3 <= NAME_MAX) chinese += "\xE4\xB8\xAD";  // 中 in UTF-8
  for (const std::string& name : {std::string(NAME_MAX, 'n'), chinese}) {
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(std::to_string(name.size()) + " bytes, " + (exists ? "replaced" : "new"));
      const TempDir dir;
      if (exists) dir.Write(name, "old");
      ExpectEncodesAbcTo(dir.PathOf(name));
      EXPECT_EQ(dir.Read(name), "97,98,99");
      EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
    }
  }

  SCOPED_TRACE("a path of PATH_MAX - 1 bytes");
  const TempDir dir;
  std::string out;
  std::size_t folders = 0;
  const auto room = [&] { return PATH_MAX - 1 - dir.PathOf(out).size(); };
  while (room() > NAME_MAX) {
    out += std::string(std::min<std::size_t>(NAME_MAX, room() - 1 - 100), 'd') + "/";
    ASSERT_EQ(mkdir(dir.PathOf(out).c_str(), 0755), 0);
    ++folders;
  }
  out += std::string(room(), 'o');
  ASSERT_EQ(dir.PathOf(out).size(), PATH_MAX - 1u);
  ExpectEncodesAbcTo(dir.PathOf(out));
  EXPECT_EQ(dir.Read(out), "97,98,99");
  EXPECT_EQ(dir.AllNames().size(), folders + 1);
}

// The result reaches the disk before it takes the file's place, and the
// new name reaches the disk after.
// An unnamed temporary file gets its name only after that, just before
// the rename.
TEST(OutputFile, IsFlushedToDiskAroundTheRename) {
  for (const bool unnamed : {true, false}) {
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (exists ? ", replaced" : ", new"));
      const TempDir dir;
      if (exists) dir.Write("out", "old");
      Launch launch;
      launch.arguments = {"encode", "-o", dir.PathOf("out")};
      launch.input = "abc";
      const TempDir traceDir;
      launch.environment = {std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY,
                            "BYTESETTEXT_TRACE=" + traceDir.PathOf("trace"),
                            unnamed ? "BYTESETTEXT_FAIL=" : "BYTESETTEXT_FAIL=O_TMPFILE"};
      const Result result = RunProgram(launch);
      ASSERT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(dir.Read("out"), "97,98,99");
      EXPECT_EQ(traceDir.Read("trace"), unnamed ? "fsync file\nlink\nrename\nfsync folder\n"
                                                : "fsync file\nrename\nfsync folder\n");
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"out"});
    }
  }
}

}  // namespace
}  // namespace plimsett::cli_test
