#pragma once
// Colour numbers as the parameter file writes them ("$00BBGGRR"): a direct colour with red in
// the low byte, or $80000000 + n for system colour n, which follows the application's palette.
#include <QColor>

namespace colors {

// System colours in use: the background of edits, of buttons (and the object line) and of
// windows.
constexpr quint32 CL_WINDOW = 0x80000005;  // system colour 5, palette Base
constexpr quint32 CL_BTNFACE = 0x8000000F; // system colour 15, palette Button
constexpr quint32 CL_FORM = 0x8000001F;    // system colour 0x1F, palette Window
constexpr quint32 CL_RED = 0x000000FF;

// The QColor of a colour number. A system colour not in the table above gives the palette's
// Window colour.
QColor COLOR(quint32 value);

// Text colour that stays readable on BACKGROUND: black, or an off-white on dark colours,
// whichever contrasts more (relative luminance as for sRGB screens).
QColor CONTRAST_TEXT(const QColor &BACKGROUND);

} // namespace colors
