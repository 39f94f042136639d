#pragma once
// A window that a modal dialog must never block. While any modal window of the program is on
// the screen, the window is made a transient child of the one shown last; once the last one has
// gone it gets its own transient parent back (none, or the main window on Wayland). The toolkit
// blocks every window but the modal one itself and its children, transient ones included: so
// clicks reach the window as with no dialog open, and every other window stays blocked as
// before. The dialogs are left as they are (their modality, parent and event loop).
class QWidget;

namespace modal_reach {

// For a top-level WINDOW without a parent widget, for its whole life (the watch is its child).
void keepWithinReach(QWidget *WINDOW);

} // namespace modal_reach
