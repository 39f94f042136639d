#pragma once
// Opening an auxiliary window beside the main window (the arithmetic is placement::BESIDE), and
// keeping the auxiliary windows with the main window.
#include <QList>

#include <functional>

class QWidget;

namespace placement {

// Moves WINDOW beside MAIN, clear of it and of those of OTHERS that are on show, inside the
// main window's screen; a window larger than the screen's available area is shrunk to it.
// Where nothing is free, the first of OTHERS is the last to be covered.
// Where the platform lets the compositor alone place windows (Wayland), WINDOW is left where
// the compositor puts it: a position asked for would be ignored, and nothing may count on it.
void placeBeside(const QWidget *MAIN, QWidget *WINDOW, const QList<const QWidget *> &OTHERS);

// The windows to keep clear of first when there is no free place, most important first.
using TFirstWindows = std::function<QList<const QWidget *>()>;

// From now on every other window of the program is kept with MAIN as it appears:
// - one shown without a parent of its own is made transient for MAIN: window managers and
//   Wayland compositors keep such a window with its main window (above it, raised, minimised
//   and moved to another desktop with it), which is all a Wayland client can ask for where its
//   windows go;
// - every window and dialog (message boxes included) is placed beside MAIN (placeBeside, clear
//   of FIRST's windows, then of the others on show) once its own showing has set its size and
//   before the screen shows it, so that a window grown to the main window's scale is placed at
//   the size it opens with, and never first seen over the main window.
// Lives as long as MAIN.
void keepWithMainWindow(QWidget *MAIN, TFirstWindows FIRST = {});

// The platform places windows itself and ignores positions asked for (Wayland).
bool compositorPlacesWindows();

} // namespace placement
