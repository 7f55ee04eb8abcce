// Checks the Wine session the Windows tests run in: the ANSI code page is
// the target systems' 936, top-level windows work on its display, its
// desktop is kept up between programs, and the caption bar can draw its
// buttons' glyphs.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(WineSession, AnsiCodePageIs936) {
  EXPECT_EQ(GetACP(), 936u);
  // A Chinese character is two bytes of 0x80 or more in that code page.
  char bytes[8] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, L"\u4E2D", 1, bytes, sizeof bytes, nullptr, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD6);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD0);
}

TEST(WineSession, ScreenIs1024By768AndWindowsShow) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  HWND w = CreateWindowExW(0, L"STATIC", L"\u6D4B\u8BD5", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(DestroyWindow(w));
}

// Wine closes a desktop, and its explorer.exe, a second after the last
// program that used it; the next window then waits for explorer.exe to
// start again, and fails after 10 s on a busy machine. The session's
// desktop_keeper.exe uses the desktop throughout, so that explorer.exe
// stays.
TEST(WineSession, DesktopIsKeptUp) {
  std::set<std::wstring> running;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    running.insert(entry.szExeFile);
  }
  CloseHandle(snapshot);
  EXPECT_EQ(running.count(L"desktop_keeper.exe"), 1u);
  EXPECT_EQ(running.count(L"explorer.exe"), 1u);
  EXPECT_NE(GetDesktopWindow(), nullptr);
}

// The caption buttons' glyphs are characters of the Marlett font ("r" is
// the close button's cross). Without the font, the system's font matcher
// hands out another face, and the caption shows the letters.
TEST(WineSession, CaptionGlyphFontIsThere) {
  LOGFONTW wanted{};
  wanted.lfHeight = -13;
  wanted.lfCharSet = SYMBOL_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Marlett");
  HFONT font = CreateFontIndirectW(&wanted);
  ASSERT_NE(font, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  EXPECT_STREQ(face, L"Marlett");
}

}  // namespace
