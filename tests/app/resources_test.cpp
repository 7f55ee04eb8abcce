// The records the program file carries for the system, read back the way
// the system reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"

namespace plimsett::test {
namespace {

const std::wstring kProgram = WindowsPathOf(PLIMSETT_PROGRAM);
// MAKELANGID gives 0x0804 here, the same number that opens the string-table key "080404B0" and the
// first WORD of the translation.
constexpr WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
// These are the standard resource type numbers RT_VERSION, RT_GROUP_ICON and RT_ICON, written as
// MAKEINTRESOURCEW values so they pass straight to the resource functions.
const wchar_t* const kVersionType = MAKEINTRESOURCEW(16);
const wchar_t* const kGroupIconType = MAKEINTRESOURCEW(14);
const wchar_t* const kIconType = MAKEINTRESOURCEW(3);

// The program file opened as data only: nothing of it runs.
class ProgramFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // module_ stays null when loading fails; TearDown checks for that, because it still runs after
    // a failed ASSERT in SetUp.
    module_ = LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The bytes of one resource, empty when there is none.
  std::vector<unsigned char> Resource(const wchar_t* type, const wchar_t* name, WORD language) {
    // Looks the resource up in exactly this language, with no fallback. The bytes are copied out
    // of the mapped file, so the vector stays valid after module_ is freed.
    HRSRC found = FindResourceExW(module_, type, name, language);
    if (found == nullptr) return {};
    const auto* data =
        static_cast<const unsigned char*>(LockResource(LoadResource(module_, found)));
    return {data, data + SizeofResource(module_, found)};
  }

  std::vector<std::wstring> Names(const wchar_t* type) {
    std::vector<std::wstring> names;
    // Names come in the order the system enumerates them. A type with no resources leaves the list
    // empty.
    EnumResourceNamesW(module_, type, AddName, reinterpret_cast<LONG_PTR>(&names));
    return names;
  }

  std::vector<WORD> Languages(const wchar_t* type, const wchar_t* name) {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(module_, type, name, AddLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
  }

  // Numbered names as "#1".
  static BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
    // IS_INTRESOURCE tells numbered names from text ones. A resource with id 1 therefore reads
    // "#1", as the version test expects.
    reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(
        IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                             : std::wstring(name));
    // Returning TRUE keeps the enumeration going through every name.
    return TRUE;
  }

  static BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
    return TRUE;
  }

  HMODULE module_ = nullptr;
};

// --- Version record -------------------------------------------------------

class VersionRecordTest : public ProgramFileTest {
 protected:
  void SetUp() override {
    ProgramFileTest::SetUp();
    // The version record is read a second time through the version API, the way the system reads
    // it, separately from module_.
    const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    info_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, info_.data()));
  }

  std::wstring String(const std::wstring& key) {
    void* value = nullptr;
    UINT length = 0;
    // The block name is the translation's language followed by its code page, in hex. An entry
    // stored under any other block comes back as missing.
    const std::wstring path = L"\\StringFileInfo\\080404B0\\" + key;
    // "(missing)" keeps an absent entry apart from one that is present but empty; the loop below
    // checks for both.
    if (!VerQueryValueW(info_.data(), path.c_str(), &value, &length)) return L"(missing)";
    return static_cast<const wchar_t*>(value);
  }

  std::vector<unsigned char> info_;
};

TEST_F(VersionRecordTest, IsOneRecordInChinesePrc) {
  EXPECT_EQ(Names(kVersionType), std::vector<std::wstring>{L"#1"});
  EXPECT_EQ(Languages(kVersionType, MAKEINTRESOURCEW(1)), std::vector<WORD>{kChinesePrc});
}

TEST_F(VersionRecordTest, FixedPartHoldsTheGivenFields) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The fixed part must be exactly one VS_FIXEDFILEINFO before its fields are read.
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  // Each field carries its name, so a failing EXPECT says which one differs. 0x00010000 in a high
  // word with 0 in the low one is 1.0.0.0.
  const struct {
    const char* field;
    DWORD actual;
    DWORD expected;
  } fields[] = {
      {"signature", fixed->dwSignature, 0xFEEF04BD},
      {"structure version", fixed->dwStrucVersion, 0},
      {"file version (high)", fixed->dwFileVersionMS, 0x00010000},
      {"file version (low)", fixed->dwFileVersionLS, 0},
      {"product version (high)", fixed->dwProductVersionMS, 0x00010000},
      {"product version (low)", fixed->dwProductVersionLS, 0},
      {"file flags mask", fixed->dwFileFlagsMask, 0},
      {"file flags", fixed->dwFileFlags, 0},
      {"operating system", fixed->dwFileOS, VOS__WINDOWS32},
      {"file type", fixed->dwFileType, VFT_APP},
      {"file subtype", fixed->dwFileSubtype, 0},
      {"file date (high)", fixed->dwFileDateMS, 0},
      {"file date (low)", fixed->dwFileDateLS, 0},
  };
  for (const auto& f : fields) EXPECT_EQ(f.actual, f.expected) << f.field;
}

TEST_F(VersionRecordTest, StringTableAndTranslation) {
  // The program's own version; the fixed part keeps 1.0.0.0 whatever it is.
  EXPECT_EQ(String(L"FileVersion"), L"" PLIMSETT_VERSION);
  EXPECT_EQ(String(L"ProductVersion"), L"" PLIMSETT_VERSION);
  for (const wchar_t* key : {L"FileDescription", L"ProductName", L"LegalCopyright", L"Comments"}) {
    const std::wstring value = String(key);
    EXPECT_NE(value, L"(missing)") << testing::PrintToString(std::wstring(key));
    EXPECT_FALSE(value.empty()) << testing::PrintToString(std::wstring(key));
  }
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info_.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Four bytes hold one pair of WORDs, so the record offers a single translation.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 0x04B0);
}

// One node of a version record as the record lays it out: its length, its
// value's length (in UTF-16 units for a text value), its type (1 for text),
// its key, its value, then its children, each on a 32-bit boundary.
class VersionNode {
 public:
  // The node keeps a reference to the record, so it must not outlive the vector it reads.
  VersionNode(const std::vector<unsigned char>& record, std::size_t offset)
      : record_(record), offset_(offset) {}

  // The key starts after three WORDs (length, value length, type) at offset 6. It runs up to its 0
  // terminator.
  std::wstring key() const {
    std::wstring key;
    for (std::size_t at = offset_ + 6; Word(at) != 0; at += 2)
      key += static_cast<wchar_t>(Word(at));
    return key;
  }

  std::vector<VersionNode> children() const {
    // For the root, the key VS_VERSION_INFO has 15 units plus a terminator, so its value starts at
    // Aligned(6 + 32) = 40. Its 52-byte fixed part has type 0, so it is counted in bytes. That
    // puts the first child at Aligned(92) = 92.
    const std::size_t end = offset_ + Word(offset_);
    const std::size_t valueStart = Aligned(offset_ + 6 + 2 * (key().size() + 1));
    // A text value's length is given in UTF-16 units, so type 1 doubles it into bytes.
    const std::size_t valueBytes = Word(offset_ + 2) * (Word(offset_ + 4) == 1 ? 2 : 1);
    std::vector<VersionNode> nodes;
    // The loop stops at the node's end, or at a zero length, which Word also returns past the
    // record's end. Each next child starts on a 4-byte boundary.
    for (std::size_t at = Aligned(valueStart + valueBytes); at + 6 <= end && Word(at) != 0;
         at = Aligned(at + Word(at))) {
      nodes.emplace_back(record_, at);
    }
    return nodes;
  }

  std::vector<std::wstring> childKeys() const {
    std::vector<std::wstring> keys;
    for (const VersionNode& child : children()) keys.push_back(child.key());
    return keys;
  }

 private:
  // Rounds up to a multiple of 4: 38 becomes 40, and 92 stays 92.
  static std::size_t Aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }
  WORD Word(std::size_t at) const {
    // A read past the record returns 0, which ends both the key loop and the child loop.
    if (at + 2 > record_.size()) return 0;
    // WORDs in the record are little-endian.
    return static_cast<WORD>(record_[at] | record_[at + 1] << 8);
  }

  const std::vector<unsigned char>& record_;
  std::size_t offset_;
};

TEST_F(VersionRecordTest, StringEntriesStandInTheirOrder) {
  const std::vector<unsigned char> record =
      Resource(kVersionType, MAKEINTRESOURCEW(1), kChinesePrc);
  const VersionNode root(record, 0);
  // These are ASSERTs, so the children()[0] lookups that follow index into vectors known to be
  // non-empty.
  ASSERT_EQ(root.key(), L"VS_VERSION_INFO");
  ASSERT_EQ(root.childKeys(), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
  const VersionNode strings = root.children()[0];
  ASSERT_EQ(strings.childKeys(), std::vector<std::wstring>{L"080404B0"});
  // This checks the entries' order in the record, which lookups by name cannot show.
  EXPECT_EQ(strings.children()[0].childKeys(),
            (std::vector<std::wstring>{L"FileVersion", L"FileDescription", L"ProductName",
                                       L"ProductVersion", L"LegalCopyright", L"Comments"}));
}

// --- Program icon ------------------------------------------------------------

#pragma pack(push, 2)
struct GroupIconEntry {
  // This is the layout of one entry in a group icon record. Pack 2 keeps the DWORD right after two
  // WORDs, making the struct 14 bytes.
  BYTE width, height, colourCount, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramFileTest, DefaultIconIsTheFirstGroupAndLanguageNeutral) {
  const std::vector<std::wstring> groups = Names(kGroupIconType);
  ASSERT_FALSE(groups.empty());
  // The first group in enumeration order is the one that index 0 refers to in ExtractIconExW
  // below.
  EXPECT_EQ(groups[0], L"DEFAULT_ICON");
  EXPECT_EQ(Languages(kGroupIconType, L"DEFAULT_ICON"), std::vector<WORD>{LANG_NEUTRAL});
}

TEST_F(ProgramFileTest, DefaultIconHoldsOne32By32ImageOf16Colours) {
  const auto group = Resource(kGroupIconType, L"DEFAULT_ICON", LANG_NEUTRAL);
  // A 6-byte header (reserved, type, count) is followed by one entry per image, so one image gives
  // 6 + 14 = 20 bytes.
  ASSERT_EQ(group.size(), 6 + sizeof(GroupIconEntry));
  // The image count is the little-endian WORD at bytes 4 and 5.
  EXPECT_EQ(group[4] | group[5] << 8, 1) << "images in the group";
  GroupIconEntry entry;
  std::memcpy(&entry, &group[6], sizeof entry);
  EXPECT_EQ(entry.width, 32);
  EXPECT_EQ(entry.height, 32);
  EXPECT_EQ(entry.colourCount, 16);
  EXPECT_EQ(entry.bitCount, 4);
  // The 744 bytes break down as a 40-byte header, 16 colours × 4 = 64 of palette, 32 rows × 16 =
  // 512 of colour, and 32 rows × 4 = 128 of mask.
  EXPECT_EQ(entry.bytes, 744u);

  // The entry's id names the RT_ICON resource that holds the image itself.
  const auto image = Resource(kIconType, MAKEINTRESOURCEW(entry.id), LANG_NEUTRAL);
  ASSERT_EQ(image.size(), 744u);
  BITMAPINFOHEADER header;
  std::memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 32);
  EXPECT_EQ(header.biHeight, 64) << "colour and mask rows";
  EXPECT_EQ(header.biBitCount, 4);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
}

// The width of an icon's image, 0 for no icon.
LONG IconWidth(HICON icon) {
  ICONINFO info{};
  // GetIconInfo hands back bitmaps the caller must delete. The width is read from the mask,
  // because hbmColor is null for a monochrome icon.
  if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST(ProgramFileIcon, IsWhatTheSystemShowsForTheFileAtBothSizes) {
  HICON large = nullptr;
  HICON small = nullptr;
  // With both pointers given, the icon at index 0 yields one large and one small handle, which are
  // counted as 2.
  ASSERT_EQ(ExtractIconExW(kProgram.c_str(), 0, &large, &small, 1), 2u);
  // The system's icon sizes follow display settings, so each width is compared with the metric
  // rather than with a fixed number.
  EXPECT_EQ(IconWidth(large), GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(IconWidth(small), GetSystemMetrics(SM_CXSMICON));
  DestroyIcon(large);
  DestroyIcon(small);
}

}  // namespace
}  // namespace plimsett::test
