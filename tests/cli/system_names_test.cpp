// The conversions of names and text at the Windows boundary, on every
// build: UTF-16 to the program's bytes and back, the cut a stream carries
// over, and the long form of a full path.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/system/system_names.h"

namespace plimsett::cli {
namespace {

struct Name {
  const char* what;
  std::u16string wide;
  std::string narrow;
};

const std::vector<Name> kNames = {
    {"empty", u"", ""},
    {"ASCII", u"a.txt", "a.txt"},
    {"Chinese", u"中文.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt"},
    {"Korean", u"한국어.txt", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.txt"},
    {"an emoji, a surrogate pair", u"emoji\U0001F600.txt", "emoji\xF0\x9F\x98\x80.txt"},
    {"the last character", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    // NTFS takes any 16-bit units in a name; a surrogate alone is kept.
    {"a lone high surrogate", std::u16string{u'a', char16_t{0xD83D}, u'b'},
     "a\xED\xA0\xBD"
     "b"},
    {"a lone low surrogate at the end", std::u16string{u'a', char16_t{0xDE00}}, "a\xED\xB8\x80"},
    {"a pair the wrong way round", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}},
     "\xED\xB8\x80\xED\xA0\xBD"},
};

TEST(SystemNames, Utf16AndTheProgramsBytesTurnIntoEachOther) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.what);
    EXPECT_EQ(NarrowFromUtf16(name.wide), name.narrow);
    EXPECT_EQ(WidenToUtf16(name.narrow), name.wide);
  }
}

// Bytes that no name from the system turns into: each byte that is no
// part of a well-formed sequence stands for itself as U+FFFD.
TEST(SystemNames, BytesThatAreNoSequenceBecomeReplacementCharacters) {
  const struct {
    const char* what;
    std::string narrow;
    std::u16string wide;
  } kCases[] = {
      {"a byte of code page 936",
       "\xD6\xD0"
       "a",
       u"\uFFFD\uFFFDa"},
      {"a lone continuation byte", "a\x80", u"a\uFFFD"},
      {"a sequence cut by the end", "a\xE4\xB8", u"a\uFFFD\uFFFD"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a byte no sequence starts with",
       "\xFF"
       "b",
       u"\uFFFDb"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WidenToUtf16(c.narrow), c.wide);
  }
}

TEST(SystemNames, ASequenceCutAtTheEndIsFound) {
  const struct {
    std::string text;
    std::size_t cut;
  } kCases[] = {
      {"", 0},
      {"abc", 0},
      {"\xE4\xB8\xAD", 0},
      {"a\xE4", 1},
      {"a\xE4\xB8", 2},
      {"\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98\x80", 0},
      {"\xC3", 1},
      {"\xC3\xA9", 0},
      // No sequence at all: nothing to wait for.
      {"a\x80\x80\x80", 0},
      {"a\xFF", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(CutUtf8Sequence(c.text), c.cut);
  }
}

TEST(SystemNames, FullPathsTakeTheLongForm) {
  const struct {
    std::u16string full;
    std::u16string handed;
  } kCases[] = {
      {u"C:\\dir\\f.txt", u"\\\\?\\C:\\dir\\f.txt"},
      {u"z:\\", u"\\\\?\\z:\\"},
      {u"C:\\文件夹\\한국어.txt", u"\\\\?\\C:\\文件夹\\한국어.txt"},
      {u"\\\\server\\share\\dir\\f", u"\\\\?\\UNC\\server\\share\\dir\\f"},
      {u"\\\\server\\share", u"\\\\?\\UNC\\server\\share"},
      // Already in a form the system takes as it is.
      {u"\\\\?\\C:\\dir\\..\\f", u"\\\\?\\C:\\dir\\..\\f"},
      {u"\\\\?\\UNC\\server\\share\\f", u"\\\\?\\UNC\\server\\share\\f"},
      {u"\\??\\C:\\f", u"\\??\\C:\\f"},
      // Devices.
      {u"\\\\.\\COM1", u"\\\\.\\COM1"},
      {u"\\\\.\\pipe\\name", u"\\\\.\\pipe\\name"},
      // No full path: left to the system.
      {u"C:dir", u"C:dir"},
      {u"\\dir\\f", u"\\dir\\f"},
      {u"dir\\f", u"dir\\f"},
      {u"\\\\", u"\\\\"},
      {u"", u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(NarrowFromUtf16(c.full));
    EXPECT_EQ(NarrowFromUtf16(LongPathForm(c.full)), NarrowFromUtf16(c.handed));
  }
}

// A colon past the drive's names a stream of a file: -o refuses it before
// anything is read, where its temporary file would become a stream of a
// new file (https://learn.microsoft.com/windows/win32/fileio/file-streams).
TEST(SystemNames, AlternateDataStreamsAreKnownByTheirColon) {
  const struct {
    const char* path;
    bool stream;
  } kCases[] = {
      {"notes.txt:extra", true},
      {"notes.txt::$DATA", true},
      {"C:notes.txt:extra", true},
      {"C:\\dir\\notes.txt:Zone.Identifier", true},
      {"\\\\?\\C:\\dir\\notes.txt:x", true},
      {"dir/notes.txt:x", true},
      {"notes.txt", false},
      {"C:notes.txt", false},
      {"C:\\dir\\notes.txt", false},
      {"\\\\?\\C:\\dir\\notes.txt", false},
      {"a", false},
      {"a:", false},
      {"dir:x\\notes.txt", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NamesAStream(c.path), c.stream);
  }
}

}  // namespace
}  // namespace plimsett::cli
