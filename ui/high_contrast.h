// The system's high-contrast mode. While it is on, the labels, the group box
// and the fields give up their fixed colours for the system's own, which the
// user chose to be readable; while it is off they keep their fixed look.
#pragma once

#include <windows.h>

namespace plimsett::ui {

// Whether the mode is on now (SPI_GETHIGHCONTRAST, HCF_HIGHCONTRASTON).
bool HighContrastIsOn();

// Replaces the system's answer, for a system that cannot switch the mode;
// nullptr brings the system's answer back.
using HighContrastQuery = bool (*)();
void SetHighContrastQuery(HighContrastQuery query);

// A text colour on a background colour, with a solid brush of the
// background that the caller does not own.
struct DrawingColours {
  COLORREF text;
  COLORREF background;
  HBRUSH backgroundBrush;
};

// The system's colours for text on dialog surfaces (COLOR_BTNTEXT on
// COLOR_BTNFACE) and for text in windows such as fields (COLOR_WINDOWTEXT on
// COLOR_WINDOW), looked up at the call.
DrawingColours SystemDialogColours();
DrawingColours SystemWindowColours();

// Sets the colours into `dc` for text drawn there; returns the brush, as a
// colour query wants it.
HBRUSH UseColours(HDC dc, const DrawingColours& colours);

}  // namespace plimsett::ui
