#pragma once
// A window that a modal dialog must never block: while any modal window of the program is on
// the screen, the window is made a transient child of the one shown last. The toolkit blocks
// every window but a modal one itself and its children, transient ones included, so clicks
// reach the window as they would with no dialog open, and every other window stays blocked
// as before. The dialogs themselves are left as they are (their modality, parent and event
// loop); nothing follows them but this one window.
class QWidget;

namespace modal_reach {

// For a top-level WINDOW without a parent, for its whole life (the watch is its child).
void keepWithinReach(QWidget *WINDOW);

} // namespace modal_reach
