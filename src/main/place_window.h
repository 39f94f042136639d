#pragma once
// Opening an auxiliary window beside the main window (the arithmetic is placement::BESIDE), and
// keeping the auxiliary windows with the main window.
#include <initializer_list>

class QWidget;

namespace placement {

// Moves WINDOW beside MAIN, clear of it and of those of OTHERS that are on show, inside the
// main window's screen. Where nothing is free, the first of OTHERS is the last to be covered.
// Where the platform lets the compositor alone place windows (Wayland), WINDOW is left where
// the compositor puts it: a position asked for would be ignored, and nothing may count on it.
void PLACE_BESIDE(const QWidget *MAIN, QWidget *WINDOW,
                  std::initializer_list<const QWidget *> OTHERS);

// From now on every other window of the program that is shown without a parent of its own is
// made transient for MAIN as it appears: window managers and Wayland compositors keep such a
// window with its main window (above it, raised, minimised and moved to another desktop with
// it), which is all a Wayland client can ask for where its windows go. Lives as long as MAIN.
void keepWithMainWindow(QWidget *MAIN);

// The platform places windows itself and ignores positions asked for (Wayland).
bool compositorPlacesWindows();

} // namespace placement
