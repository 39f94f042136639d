#pragma once
// Opening an auxiliary window beside the main window (the arithmetic is placement::BESIDE).
#include <initializer_list>

class QWidget;

namespace placement {

// Moves WINDOW beside MAIN, clear of it and of those of OTHERS that are on show, inside the
// main window's screen. Where nothing is free, the first of OTHERS is the last to be covered.
void PLACE_BESIDE(const QWidget *MAIN, QWidget *WINDOW,
                  std::initializer_list<const QWidget *> OTHERS);

} // namespace placement
