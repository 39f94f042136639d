#pragma once
// Where an auxiliary window opens: beside the main window, never over it, inside the screen's
// available area, and clear of the other auxiliary windows already on show. All rectangles are
// frame geometries in screen pixels.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace placement {

// Space left between the main window and a window beside it, in pixels.
constexpr int GAP = 20;

// Top-left corner of a window of frame size SIZE. Tried in this order, the first place that
// lies inside AVAILABLE and overlaps neither MAIN nor any of TAKEN wins:
// right of MAIN (level with its top, then below each taken window), left of it, below it
// (level with its left edge, then right of each taken window), above it; on each side the
// place may slide along the main window's edge to stay on the screen.
// When no place fits (a small screen, a maximised main window), the four places level with
// the main window are moved into AVAILABLE and the one that covers the least of MAIN wins (the
// first in that order on a tie). An empty AVAILABLE (no screen known) limits nothing.
QPoint BESIDE(const QRect &MAIN, const QSize &SIZE, const QRect &AVAILABLE,
              const QList<QRect> &TAKEN = {});

} // namespace placement
