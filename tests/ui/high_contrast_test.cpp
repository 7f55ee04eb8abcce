// The colours of the labels, the fields and the group box with the system's
// high-contrast mode on and off, under high-contrast system colours. Wine
// cannot switch the mode (SPI_SETHIGHCONTRAST is refused there), so the
// tests answer the mode through the window's own seam and set the system
// colours for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "canvas.h"
#include "main_window_fixture.h"
#include "ui/high_contrast.h"

namespace plimsett::ui::testing {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The system colours that the high-contrast look draws with.
struct Palette {
  const char* name;
  COLORREF face;        // COLOR_BTNFACE
  COLORREF faceText;    // COLOR_BTNTEXT
  COLORREF window;      // COLOR_WINDOW
  COLORREF windowText;  // COLOR_WINDOWTEXT
};

void PrintTo(const Palette& palette, std::ostream* out) { *out << palette.name; }

// Black and white are the themes that hide fixed black text or fixed white
// fields; four unlike colours tell a mix-up of the system colours apart.
constexpr Palette kPalettes[] = {
    {"BlackTheme", kBlack, kWhite, kBlack, kWhite},
    {"WhiteTheme", kWhite, kBlack, kWhite, kBlack},
    {"FourColours", RGB(0, 0, 128), RGB(255, 255, 0), RGB(0, 96, 0), RGB(0, 255, 255)},
};

// Sets the palette's system colours and puts the earlier ones back.
class SystemColoursSet {
 public:
  explicit SystemColoursSet(const Palette& palette) {
    const COLORREF wanted[] = {palette.face, palette.faceText, palette.window, palette.windowText};
    for (int i = 0; i < kCount; ++i) earlier_[i] = GetSysColor(kElements[i]);
    EXPECT_TRUE(SetSysColors(kCount, kElements, wanted));
  }
  SystemColoursSet(const SystemColoursSet&) = delete;
  SystemColoursSet& operator=(const SystemColoursSet&) = delete;
  ~SystemColoursSet() { SetSysColors(kCount, kElements, earlier_); }

 private:
  static constexpr int kCount = 4;
  static constexpr int kElements[kCount] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW,
                                            COLOR_WINDOWTEXT};
  COLORREF earlier_[kCount] = {};
};

bool g_highContrast = false;
bool AnswerHighContrast() { return g_highContrast; }

// What a control's parent answers to its colour query.
struct ColourAnswer {
  COLORREF text;
  COLORREF background;
  COLORREF brush;  // CLR_INVALID for no solid brush
};

ColourAnswer AskColours(HWND parent, UINT query, HWND child) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, query, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)));
  LOGBRUSH look{};
  const bool solid = GetObjectW(brush, sizeof look, &look) == static_cast<int>(sizeof look) &&
                     look.lbStyle == BS_SOLID;
  const ColourAnswer answer{GetTextColor(dc), GetBkColor(dc), solid ? look.lbColor : CLR_INVALID};
  DeleteDC(dc);
  return answer;
}

void ExpectAnswer(const ColourAnswer& answer, COLORREF text, COLORREF background) {
  EXPECT_EQ(answer.text, text);
  EXPECT_EQ(answer.background, background);
  EXPECT_EQ(answer.brush, background) << "the brush is no solid brush of the background";
}

// The high-contrast mode as the window is told it, and restored after.
class HighContrastFixture : public MainWindowTest {
 protected:
  void SetMode(bool on) {
    g_highContrast = on;
    SetHighContrastQuery(AnswerHighContrast);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetHighContrastQuery(nullptr);
    g_highContrast = false;
  }

  // What a text field shows on the screen inside its sunken edge, after a
  // full repaint: its frame (the bands) and its line.
  struct ShownField {
    COLORREF band;        // a pixel of the band above the line
    COLORREF lineCorner;  // the line's first pixel
    Ink text;             // what differs from the band's colour
  };
  ShownField ShowField(Control name) {
    HWND field = control(name);
    RedrawWindow(field, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return ReadShownField(field);
  }
  static ShownField ReadShownField(HWND field) {
    RECT frame{}, client{};
    GetWindowRect(field, &frame);
    GetClientRect(field, &client);
    MapWindowPoints(field, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -frame.left, -frame.top);
    Canvas shown(frame.right - frame.left, frame.bottom - frame.top);
    shown.CopyShownWindow(field);
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const int edgeY = GetSystemMetrics(SM_CYEDGE);
    const RECT inside{edgeX, edgeY, shown.width() - edgeX, shown.height() - edgeY};
    const COLORREF band = shown.at(client.left + 2, edgeY);
    return {band, shown.at(client.left, client.top), InkOn(shown, band, &inside)};
  }

  // What a label shows on the screen now.
  Ink ShownLabelInk(Control name) {
    RECT client{};
    GetClientRect(control(name), &client);
    Canvas shown(client.right, client.bottom);
    shown.CopyShownWindow(control(name));
    return InkOn(shown, GetSysColor(COLOR_BTNFACE));
  }
};

// With the mode off every control keeps its fixed colours whatever the
// system colours are; with it on each takes the system's colours for its
// surface.
class HighContrastColoursTest : public HighContrastFixture,
                                public ::testing::WithParamInterface<std::tuple<bool, Palette>> {
 protected:
  bool on() const { return std::get<0>(GetParam()); }
  const Palette& palette() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    SetMode(on());
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The group box keeps the button face of its creation as its own.
    boxFaceAtCreation_ = GetSysColor(COLOR_BTNFACE);
    colours_.emplace(palette());
    PumpPending();
  }
  void TearDown() override {
    colours_.reset();
    HighContrastFixture::TearDown();
  }

  COLORREF boxFaceAtCreation_ = CLR_INVALID;
  std::optional<SystemColoursSet> colours_;
};

TEST_P(HighContrastColoursTest, LabelsDrawTheirCaptionsPixelForPixel) {
  const COLORREF text = on() ? palette().faceText : kBlack;
  for (Control label : {Control::标签1, Control::标签2, Control::标签3}) {
    SCOPED_TRACE(ControlId(label));
    // On the palette's face: black on the black theme's face is the very
    // look that leaves nothing to read.
    EXPECT_TRUE(LabelPrintsItsCaptionIn(control(label), text));
  }
}

TEST_P(HighContrastColoursTest, FieldsAnswerTheirColourQueries) {
  for (Control field : {Control::编辑框1, Control::编辑框2, Control::编辑框3}) {
    SCOPED_TRACE(ControlId(field));
    const ColourAnswer answer = AskColours(window(), WM_CTLCOLOREDIT, control(field));
    if (on()) {
      ExpectAnswer(answer, palette().windowText, palette().window);
    } else {
      ExpectAnswer(answer, kBlack, kWhite);
    }
  }
}

// The bands above and below the line are the field's frame; they must
// follow the line's colour.
TEST_P(HighContrastColoursTest, FieldsShowTheirTextAndBandsInTheirColours) {
  WriteAnsiText(control(Control::编辑框2), "97,98,99 abc");
  const ShownField shown = ShowField(Control::编辑框2);
  const COLORREF background = on() ? palette().window : kWhite;
  const COLORREF text = on() ? palette().windowText : kBlack;
  EXPECT_EQ(shown.band, background);
  EXPECT_EQ(shown.lineCorner, background);
  ASSERT_GE(shown.text.top, 0) << "no text shown";
  EXPECT_LE(ColourDistance(shown.text.strongest, text), 48)
      << "strongest ink " << std::hex << shown.text.strongest;
}

TEST_P(HighContrastColoursTest, GroupBoxAnswersAndErasesInItsColours) {
  HWND box = control(Control::分组框1);
  const ColourAnswer answer = AskColours(window(), WM_CTLCOLORSTATIC, box);
  const COLORREF background = on() ? palette().face : boxFaceAtCreation_;
  ExpectAnswer(answer, on() ? palette().faceText : kBlack, background);

  RECT client{};
  GetClientRect(box, &client);
  Canvas erased(client.right, client.bottom);
  SendMessageW(box, WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc()), 0);
  GdiFlush();
  EXPECT_EQ(erased.at(0, 0), background);
  EXPECT_EQ(erased.at(client.right - 1, client.bottom - 1), background);
}

TEST_P(HighContrastColoursTest, WindowBackgroundIsTheButtonFace) {
  Canvas drawn(100, 100);
  drawn.PrintClientOf(window());
  EXPECT_EQ(drawn.at(5, 80), palette().face);  // below the group box, left of the fields
}

INSTANTIATE_TEST_SUITE_P(ModeAndPalette, HighContrastColoursTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kPalettes)),
                         [](const auto& instance) {
                           return std::string(std::get<0>(instance.param) ? "On" : "Off") + "_" +
                                  std::get<1>(instance.param).name;
                         });

// The mode is switched while the window is open. The window learns of it
// by one of the two notices; until then it shows what it showed.
struct Notice {
  const char* name;
  UINT message;
  WPARAM wParam;
};

void PrintTo(const Notice& notice, std::ostream* out) { *out << notice.name; }

class HighContrastRepaintTest : public HighContrastFixture,
                                public ::testing::WithParamInterface<Notice> {};

TEST_P(HighContrastRepaintTest, TheWindowRepaintsInTheNewColoursOnTheNotice) {
  SetMode(false);
  const Palette& palette = kPalettes[2];  // four unlike colours
  SystemColoursSet colours(palette);
  PumpPending();
  ASSERT_TRUE(ShownLabelInk(Control::标签1).dark);
  ASSERT_EQ(ShowField(Control::编辑框1).band, kWhite);

  g_highContrast = true;  // nothing tells the window yet
  PumpPending();
  EXPECT_TRUE(ShownLabelInk(Control::标签1).dark);
  EXPECT_EQ(ReadShownField(control(Control::编辑框1)).band, kWhite);

  SendMessageW(window(), GetParam().message, GetParam().wParam, 0);
  PumpUntil([&] {
    const Ink ink = ShownLabelInk(Control::标签1);
    return ink.top >= 0 && ColourDistance(ink.strongest, palette.faceText) <= 48;
  });
  EXPECT_FALSE(ShownLabelInk(Control::标签1).dark);
  EXPECT_EQ(ReadShownField(control(Control::编辑框1)).band, palette.window);
  EXPECT_EQ(ReadShownField(control(Control::编辑框3)).band, palette.window);
}

INSTANTIATE_TEST_SUITE_P(Notices, HighContrastRepaintTest,
                         ::testing::Values(Notice{"SettingChange", WM_SETTINGCHANGE,
                                                  SPI_SETHIGHCONTRAST},
                                           Notice{"SystemColourChange", WM_SYSCOLORCHANGE, 0}),
                         [](const auto& instance) { return instance.param.name; });

}  // namespace
}  // namespace plimsett::ui::testing
