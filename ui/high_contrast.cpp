/*
 * Answers whether high contrast is on, from a replaceable query or else SystemParametersInfoW, and
 * hands out the system's colour pairs with GetSysColorBrush brushes. UseColours writes such a pair
 * into a DC and returns the brush as the answer to a colour query.
 */
#include "ui/high_contrast.h"

namespace plimsett::ui {
namespace {

HighContrastQuery g_query = nullptr;

bool SystemHighContrastIsOn() {
  HIGHCONTRASTW settings{};
  settings.cbSize = sizeof settings;
  // A failed query counts as the mode being off.
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof settings, &settings, 0)) return false;
  return (settings.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

DrawingColours SystemColours(int text, int background) {
  return {GetSysColor(text), GetSysColor(background), GetSysColorBrush(background)};
}

}  // namespace

bool HighContrastIsOn() { return g_query != nullptr ? g_query() : SystemHighContrastIsOn(); }

void SetHighContrastQuery(HighContrastQuery query) { g_query = query; }

DrawingColours SystemDialogColours() { return SystemColours(COLOR_BTNTEXT, COLOR_BTNFACE); }

DrawingColours SystemWindowColours() { return SystemColours(COLOR_WINDOWTEXT, COLOR_WINDOW); }

HBRUSH UseColours(HDC dc, const DrawingColours& colours) {
  SetTextColor(dc, colours.text);
  SetBkColor(dc, colours.background);
  return colours.backgroundBrush;
}

}  // namespace plimsett::ui
