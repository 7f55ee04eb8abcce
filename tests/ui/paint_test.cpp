// What the window, its labels and the group box paint, drawn into memory
// bitmaps through WM_PRINTCLIENT and the colour queries.
#include <windows.h>

#include <gtest/gtest.h>

#include "canvas.h"
#include "main_window_fixture.h"

namespace plimsett::ui::testing {
namespace {

using PaintTest = MainWindowTest;

TEST_F(PaintTest, LabelsPaintTheirCaptionInBlackLeftAlignedAndCentredVertically) {
  for (Control label : {Control::标签1, Control::标签2, Control::标签3}) {
    SCOPED_TRACE(ControlId(label));
    Canvas canvas(40, 40);
    canvas.PrintClientOf(control(label));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(canvas.at(0, 0), face);
    EXPECT_EQ(canvas.at(39, 39), face);
    const Ink text = InkOn(canvas, face);
    ASSERT_GE(text.top, 0) << "no caption drawn";
    EXPECT_TRUE(text.dark);
    EXPECT_LE(text.left, 3);
    EXPECT_NEAR((text.top + text.bottom) / 2, 20, 3);
  }
}

// Pixel for pixel what the caption gives in DEFAULT_GUI_FONT; any other
// font, the system font of a label that was given none among them, shows.
TEST_F(PaintTest, LabelsDrawTheirCaptionInTheGuiFont) {
  for (Control label : {Control::标签1, Control::标签2, Control::标签3}) {
    SCOPED_TRACE(ControlId(label));
    EXPECT_TRUE(LabelPrintsItsCaptionIn(control(label), RGB(0, 0, 0)));
  }
}

TEST_F(PaintTest, BackgroundsFollowTheSystemColourAtEachPaint) {
  const int element = COLOR_BTNFACE;
  const COLORREF original = GetSysColor(COLOR_BTNFACE);
  const COLORREF changed = RGB(20, 160, 90);
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  Canvas window(100, 100);
  window.PrintClientOf(this->window());
  Canvas label(40, 40);
  label.PrintClientOf(control(Control::标签2));
  SetSysColors(1, &element, &original);
  // Between the controls of the window's left half, below the group box.
  EXPECT_EQ(window.at(5, 80), changed);
  EXPECT_EQ(label.at(1, 1), changed);
}

TEST_F(PaintTest, GroupBoxAsksForBlackOnTheButtonFaceWithASolidBrush) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(control(Control::分组框1))));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), face);
  LOGBRUSH look{};
  ASSERT_EQ(GetObjectW(brush, sizeof look, &look), static_cast<int>(sizeof look));
  EXPECT_EQ(look.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(look.lbColor, face);
  DeleteDC(dc);
}

}  // namespace
}  // namespace plimsett::ui::testing
