#pragma once
// Colour numbers as the parameter file writes them ("$00BBGGRR"): a direct colour with red in
// the low byte, or $80000000 + n for system colour n, which follows the application's palette.
// Also the colours of the night view: deep red on black, for use at the telescope in the dark.
#include <QColor>
#include <QImage>
#include <QPalette>

namespace colors {

// System colours in use: the background of edits, of buttons (and the object line) and of
// windows.
constexpr quint32 CL_WINDOW = 0x80000005;  // system colour 5, palette Base
constexpr quint32 CL_BTNFACE = 0x8000000F; // system colour 15, palette Button
constexpr quint32 CL_FORM = 0x8000001F;    // system colour 0x1F, palette Window
constexpr quint32 CL_RED = 0x000000FF;

// The QColor of a colour number. A system colour not in the table above gives the palette's
// Window colour.
QColor color(quint32 value);

// ---------------------------------------------------------------------------------------------
// Night view. Only the red channel is lit: texts red 236..255 of 255 on backgrounds black or
// nearly so, which is 4.5 : 1 or better (the most red light alone gives is 5.25 : 1). A
// dark-adapted eye keeps its adaptation under red light; the windows' large areas stay dark.

// True while the night view is shown (set by the window layer's night view).
extern bool NIGHT_VIEW;

// The application palette of the night view: black and near-black backgrounds, dim red text.
// Every role has its own colour, so a colour taken from it tells its role.
QPalette nightPalette();

// A background colour of the day view in the night view. Greys and whites (a background) become
// black or nearly so. A signal colour keeps its urgency in the brightness of its red: red (the
// warning, an invalid field) a nearly full fill, with black text; orange and yellow (the flip
// range) a dark one and green and the other hues (the lock) a darker one, both with bright text.
QColor nightFill(const QColor &day);
// A text or line colour of the day view in the night view: black (the usual text) becomes the
// brightest red, greys and white slightly dimmer reds, all readable on the night backgrounds.
QColor nightInk(const QColor &day);
// Readable text on a night fill: black on the brighter fills, bright red on the darker ones.
QColor inkOn(const QColor &nightFill);
// The contrast of two colours as a readability measure: relative luminance of sRGB, 1 (none)
// to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);
// A picture in the night view: its luminance in dim red, transparency kept.
QImage nightImage(const QImage &day);
// A text or line colour as it is shown now: day as it is, night through NIGHT_INK.
QColor shownInk(const QColor &day);

// The ink of a row below the horizon: grey in the day view, the night palette's dim red of a
// control that cannot be used in the night view, so nothing but red is lit at night.
QColor belowHorizonInk();

// Text colour that stays readable on BACKGROUND: black, or an off-white on dark colours,
// whichever contrasts more (relative luminance as for sRGB screens).
QColor contrastText(const QColor &BACKGROUND);

} // namespace colors
