#pragma once
// Where an auxiliary window opens: beside the main window, never over it, inside the screen's
// available area, and clear of the other auxiliary windows already on show. All rectangles are
// frame geometries in screen pixels.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace placement {

// Space left between the main window and a window beside it, and between windows, in pixels.
constexpr int GAP = 20;

// Top-left corner of a window of frame size SIZE. The places looked at lie GAP beside the main
// window or beside one of TAKEN (the windows on show), level with an edge of either, each moved
// into AVAILABLE where it sticks out. Of those that overlap neither MAIN nor any of TAKEN, the
// one nearest the main window wins; on a tie the first of: right of the main window level with
// its top, left of it, below it level with its left edge, above it.
// When none is free (a small screen, a maximised main window), the place that covers the least
// of MAIN wins, then the least of TAKEN[0], of TAKEN[1] and so on (the caller lists the windows
// that matter most first), then the nearest. An empty AVAILABLE (no screen known) limits
// nothing.
QPoint beside(const QRect &MAIN, const QSize &SIZE, const QRect &AVAILABLE,
              const QList<QRect> &TAKEN = {});

} // namespace placement
