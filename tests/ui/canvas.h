// Memory bitmaps that windows print into, and what the tests read off them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plimsett::ui::testing {

// A 32-bit bitmap that a window prints its client area into.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }

  void PrintClientOf(HWND window) {
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
    GdiFlush();
  }

  // What `window` shows on the screen now, its frame included, from the
  // top-left corner of the window.
  void CopyShownWindow(HWND window) {
    HDC source = GetWindowDC(window);
    BitBlt(dc_, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    GdiFlush();
  }

  COLORREF at(int x, int y) const {
    const DWORD pixel = static_cast<const DWORD*>(bits_)[y * width_ + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  HDC dc() const { return dc_; }

  bool SamePixelsAs(const Canvas& other) const {
    if (other.width_ != width_ || other.height_ != height_) return false;
    const auto* mine = static_cast<const DWORD*>(bits_);
    const auto* theirs = static_cast<const DWORD*>(other.bits_);
    return std::equal(mine, mine + width_ * height_, theirs);
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  void* bits_ = nullptr;
};

// The largest difference of one channel between two colours.
inline int ColourDistance(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

// The box around the pixels that differ from `background`, whether one of
// them is dark (text drawn in black, smoothed at its edges), and the one
// that stands out most: the colour the text was drawn in, where a stroke is
// solid.
struct Ink {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1: none
  bool dark = false;
  COLORREF strongest = CLR_INVALID;
};

inline Ink InkOn(const Canvas& canvas, COLORREF background, const RECT* within = nullptr) {
  const RECT all{0, 0, canvas.width(), canvas.height()};
  const RECT& area = within != nullptr ? *within : all;
  Ink ink;
  int strongestDistance = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF pixel = canvas.at(x, y);
      if (pixel == background) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
      if (GetRValue(pixel) < 64 && GetGValue(pixel) < 64 && GetBValue(pixel) < 64) ink.dark = true;
      if (const int distance = ColourDistance(pixel, background); distance > strongestDistance) {
        strongestDistance = distance;
        ink.strongest = pixel;
      }
    }
  }
  return ink;
}

// A label's caption as the label must paint it: on the system's button
// face, in `textColour` and DEFAULT_GUI_FONT, left-aligned on one line and
// centred vertically.
inline void DrawLabelAsExpected(Canvas& canvas, const std::wstring& caption, COLORREF textColour) {
  RECT client{0, 0, canvas.width(), canvas.height()};
  FillRect(canvas.dc(), &client, GetSysColorBrush(COLOR_BTNFACE));
  const HGDIOBJ previous = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), textColour);
  DrawTextW(canvas.dc(), caption.c_str(), static_cast<int>(caption.size()), &client,
            DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  SelectObject(canvas.dc(), previous);
  GdiFlush();
}

// Whether `label` prints, pixel for pixel, its caption as
// DrawLabelAsExpected draws it in `textColour`.
inline ::testing::AssertionResult LabelPrintsItsCaptionIn(HWND label, COLORREF textColour) {
  RECT client{};
  GetClientRect(label, &client);
  Canvas drawn(client.right, client.bottom);
  drawn.PrintClientOf(label);
  std::wstring caption(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(
      GetWindowTextW(label, caption.data(), static_cast<int>(caption.size()))));
  Canvas expected(client.right, client.bottom);
  DrawLabelAsExpected(expected, caption, textColour);
  if (drawn.SamePixelsAs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the label's pixels differ from its caption drawn in " << std::hex << textColour;
}

}  // namespace plimsett::ui::testing
