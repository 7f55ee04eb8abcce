#include "encodings/code_pages.h"

#include <algorithm>
#include <array>

namespace plimsett::encodings {

namespace {

constexpr std::array<ByteRange, 1> kLeads81ToFE = {{{0x81, 0xFE}}};
constexpr std::array<ByteRange, 2> kShiftJisLeads = {{{0x81, 0x9F}, {0xE0, 0xFC}}};

// Second bytes of the user-defined rows.
constexpr std::array<ByteRange, 1> kTrailsA1ToFE = {{{0xA1, 0xFE}}};
constexpr std::array<ByteRange, 2> kTrails40To7EAnd80ToA0 = {{{0x40, 0x7E}, {0x80, 0xA0}}};
constexpr std::array<ByteRange, 2> kTrails40To7EAndA1ToFE = {{{0x40, 0x7E}, {0xA1, 0xFE}}};

// Code page 936 (GBK). glibc maps none of its 2,149 user-defined codes;
// Windows maps them to U+E000 to U+E864: first the three user-defined
// areas (rows AA-AF and F8-FE with second bytes A1-FE, then rows A1-A7 with
// second bytes 40-A0), and then, from U+E766 on, the codes left unassigned
// among the symbols of rows A2-A9, at D7FA-D7FE and at FE50-FEA0, in the
// order of their codes.
constexpr std::array<ByteRange, 4> k936RowA2 = {
    {{0xAB, 0xB0}, {0xE3, 0xE4}, {0xEF, 0xF0}, {0xFD, 0xFE}}};
constexpr std::array<ByteRange, 1> k936RowA4 = {{{0xF4, 0xFE}}};
constexpr std::array<ByteRange, 1> k936RowA5 = {{{0xF7, 0xFE}}};
constexpr std::array<ByteRange, 5> k936RowA6 = {
    {{0xB9, 0xC0}, {0xD9, 0xDF}, {0xEC, 0xED}, {0xF3, 0xF3}, {0xF6, 0xFE}}};
constexpr std::array<ByteRange, 2> k936RowA7 = {{{0xC2, 0xD0}, {0xF2, 0xFE}}};
constexpr std::array<ByteRange, 5> k936RowA8 = {
    {{0x96, 0xA0}, {0xBC, 0xBC}, {0xBF, 0xBF}, {0xC1, 0xC4}, {0xEA, 0xFE}}};
constexpr std::array<ByteRange, 6> k936RowA9 = {
    {{0x58, 0x58}, {0x5B, 0x5B}, {0x5D, 0x5F}, {0x89, 0x95}, {0x97, 0xA3}, {0xF0, 0xFE}}};
constexpr std::array<ByteRange, 1> k936RowD7 = {{{0xFA, 0xFE}}};
constexpr std::array<ByteRange, 2> k936RowFE = {{{0x50, 0x7E}, {0x80, 0xA0}}};
constexpr std::array<PrivateUseBlock, 12> k936PrivateUse = {{
    {{0xAA, 0xAF}, kTrailsA1ToFE, 0xE000},
    {{0xF8, 0xFE}, kTrailsA1ToFE, kGoesOn},
    {{0xA1, 0xA7}, kTrails40To7EAnd80ToA0, kGoesOn},
    {{0xA2, 0xA2}, k936RowA2, kGoesOn},
    {{0xA4, 0xA4}, k936RowA4, kGoesOn},
    {{0xA5, 0xA5}, k936RowA5, kGoesOn},
    {{0xA6, 0xA6}, k936RowA6, kGoesOn},
    {{0xA7, 0xA7}, k936RowA7, kGoesOn},
    {{0xA8, 0xA8}, k936RowA8, kGoesOn},
    {{0xA9, 0xA9}, k936RowA9, kGoesOn},
    {{0xD7, 0xD7}, k936RowD7, kGoesOn},
    {{0xFE, 0xFE}, k936RowFE, kGoesOn},
}};

// Code page 949 (Unified Hangul Code): the user-defined rows C9 and FE,
// which glibc leaves out.
constexpr std::array<PrivateUseBlock, 2> k949PrivateUse = {{
    {{0xC9, 0xC9}, kTrailsA1ToFE, 0xE000},
    {{0xFE, 0xFE}, kTrailsA1ToFE, kGoesOn},
}};

// Code page 950 (Big5): the user-defined rows FA-FE, 8E-A0 and 81-8D, in
// that order of their characters, which glibc leaves out.
constexpr std::array<PrivateUseBlock, 3> k950PrivateUse = {{
    {{0xFA, 0xFE}, kTrails40To7EAndA1ToFE, 0xE000},
    {{0x8E, 0xA0}, kTrails40To7EAndA1ToFE, kGoesOn},
    {{0x81, 0x8D}, kTrails40To7EAndA1ToFE, kGoesOn},
}};

// Big5 has four box-drawing characters twice, at A2A4-A2A7 and in the
// ETEN extension at F9E9-F9F9; both decode alike, but Windows encodes
// them as the extension's codes, glibc as the older ones.
constexpr std::array<PreferredCode, 4> k950PreferredCodes = {{
    {0x2550, 0xF9F9},
    {0x255E, 0xF9E9},
    {0x2561, 0xF9EB},
    {0x256A, 0xF9EA},
}};

// Code page 1255: the Hebrew point holam haser for vav, added to Windows'
// table after glibc's was made.
constexpr std::array<SingleByteCharacter, 1> k1255ExtraBytes = {{{0xCA, 0x05BA}}};

using enum CodePageKind;

// The console (OEM) code pages of Windows outside East Asia, every code
// page Windows uses as a system's ANSI code page, then GB18030 and UTF-8.
// A row: number, name, Chinese name, kind, most bytes of a character,
// full-width digits, lead bytes, iconv's name, and where glibc differs
// (private use, extra bytes, preferred codes, first placeholder).
// clang-format off
constexpr CodePageRow kRows[] = {
    {437, "United States (DOS)", "美国 (DOS)", kSingleByte, 1, false, {}, "IBM437", {}},
    {850, "Western European (DOS)", "西欧 (DOS)", kSingleByte, 1, false, {}, "IBM850", {}},
    {852, "Central European (DOS)", "中欧 (DOS)", kSingleByte, 1, false, {}, "IBM852", {}},
    {866, "Cyrillic (DOS)", "西里尔文 (DOS)", kSingleByte, 1, false, {}, "IBM866", {}},
    {874, "Thai", "泰文", kSingleByte, 1, false, {}, "CP874", {{}, {}, {}, 0xF8C1}},
    {932, "Japanese (Shift-JIS)", "日文 (Shift-JIS)", kDoubleByte, 2, false, kShiftJisLeads, "CP932",
     {{}, {}, {}, 0xF8F0}},
    {936, "Simplified Chinese (GBK)", "简体中文 (GBK)", kDoubleByte, 2, true, kLeads81ToFE, "CP936",
     {k936PrivateUse, {}, {}, 0xF8F5}},
    {949, "Korean (UHC)", "韩文 (UHC)", kDoubleByte, 2, true, kLeads81ToFE, "CP949",
     {k949PrivateUse, {}, {}, 0xF8F7}},
    {950, "Traditional Chinese (Big5)", "繁体中文 (Big5)", kDoubleByte, 2, false, kLeads81ToFE, "CP950",
     {k950PrivateUse, {}, k950PreferredCodes, 0xF8F8}},
    {1250, "Central European", "中欧", kSingleByte, 1, false, {}, "CP1250", {}},
    {1251, "Cyrillic", "西里尔文", kSingleByte, 1, false, {}, "CP1251", {}},
    {1252, "Western European (Latin-1)", "西欧 (Latin-1)", kSingleByte, 1, false, {}, "CP1252", {}},
    {1253, "Greek", "希腊文", kSingleByte, 1, false, {}, "CP1253", {{}, {}, {}, 0xF8F9}},
    {1254, "Turkish", "土耳其文", kSingleByte, 1, false, {}, "CP1254", {}},
    {1255, "Hebrew", "希伯来文", kSingleByte, 1, false, {}, "CP1255", {{}, k1255ExtraBytes, {}, 0xF88D}},
    {1256, "Arabic", "阿拉伯文", kSingleByte, 1, false, {}, "CP1256", {}},
    {1257, "Baltic", "波罗的海文", kSingleByte, 1, false, {}, "CP1257", {{}, {}, {}, 0xF8FC}},
    {1258, "Vietnamese", "越南文", kSingleByte, 1, false, {}, "CP1258", {}},
    {kGb18030CodePage, "GB18030-2022", "GB18030-2022", kGb18030, 4, true, {}, nullptr, {}},
    {kUtf8CodePage, "UTF-8", "UTF-8", kUtf8, 4, false, {}, nullptr, {}},
};
// clang-format on

// What the code that converts with a row takes for granted.
constexpr bool Sound(const CodePageRow& row) {
  const unsigned most[] = {1, 2, 4, 4};
  const bool lead = !row.leadBytes.empty();
  const bool system = row.kind == kSingleByte || row.kind == kDoubleByte;
  return row.maxBytes == most[static_cast<int>(row.kind)] && lead == (row.kind == kDoubleByte) &&
         (row.iconvName != nullptr) == system && !row.name.empty() && !row.chineseName.empty();
}

constexpr bool AllSound() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (!Sound(kRows[i]) || (i > 0 && kRows[i - 1].number >= kRows[i].number)) return false;
  }
  return true;
}
static_assert(AllSound(), "a row of the code pages breaks what the conversions take for granted");

}  // namespace

std::span<const CodePageRow> CodePageRows() { return kRows; }

const CodePageRow* FindCodePageRow(unsigned number) {
  const auto* found = std::find_if(std::begin(kRows), std::end(kRows),
                                   [&](const CodePageRow& row) { return row.number == number; });
  return found == std::end(kRows) ? nullptr : found;
}

}  // namespace plimsett::encodings
