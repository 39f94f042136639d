#pragma once
// Proportional scaling applied to windows (the records and the arithmetic: frame/size.h).
//
// A window records its design geometry once, at the end of its creation, and rescales from it:
//
//     TF_list::TF_list(...) { ui->setupUi(this); ...; size::GET_OBJECTS(this); }
//     void TF_list::FormActivate() { ...; size::RESIZE_WIN(this); }  // the main window's scale
//
// The size of a window is that of its client area: for a main window (QMainWindow) the central
// widget below the menu bar, else the window itself.
#include "frame/size.h"

#include <QFont>
#include <QRect>

class QWidget;

namespace size {

// Records the window: entry 0 its name and client size, then its controls (control_kinds.h)
// with geometry and, for the kinds that have one, text and font size in pixels, then its menu
// items (names and captions only). A second recording replaces the first.
void GET_OBJECTS(QWidget *FORM);

// Rescales the window's controls to its current client size.
void SET_OBJECTS(QWidget *FORM);

// Rescales the window's controls with the given factors, from their records. A control whose
// name is in NON_RESIZE, or that no longer stands where it was recorded, is left alone.
void RESIZE_ALL(QWidget *FORM, double H_VAL, double W_VAL, double RESIZE);

// A window built by its own code at the design size, laid out again at a scale: a rectangle
// and a font grown by FACTOR (rounded to whole pixels; a font in pixels or in points).
QRect scaledRect(const QRect &rect, double factor);
QFont scaledFont(QFont font, double factor);

// The main window's scale taken over: when WIN_SCALE is set, the client area becomes its design
// size times WIN_RESIZE (rounded) and every control follows (RESIZE_ALL with WIN_RESIZE).
void RESIZE_WIN(QWidget *FORM);

} // namespace size
