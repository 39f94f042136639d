#pragma once
// The main window as a person sees it: its fonts and lamps, the rescaling of its controls and
// menu bar with the window (Window_Scale), the Version label at the bottom edge, the night
// view, the greyed (stale) position and the colours the console model gives its fields.
#include <QFont>

class QMainWindow;
class QWidget;
namespace Ui {
class Main_View;
}
namespace console {
class ConsoleModel;
}

namespace telescope {

// Background colour of a control from a colour number: the Base role of an edit, the Window
// role of a label (which fills its background). Its text colour follows: black or off-white,
// whichever contrasts more, greyed while the control is disabled.
void setBackground(QWidget *w, quint32 colour);

} // namespace telescope

class MainLook {
public:
    // Draws the lamps and sets the form's fonts in pixels; the window's form is set up.
    MainLook(QMainWindow *window, Ui::Main_View *ui);

    // The design geometry that proportional scaling starts from, and the menu bar as designed.
    void rememberDesign();
    // The client area (below the menu bar) has a new size: the controls follow it.
    void resize();
    // Greyed text: the position is the last one known, not the mount's position now.
    void showStale(bool STALE);
    bool stale() const { return staleShown; }
    // The night view or the day view, with the menu entry's check mark.
    void setNightView(bool NIGHT);
    // The object line with its colour, the position fields' colour and state.
    void showObjectLine(const console::ConsoleModel &model);
    void showPositionState(const console::ConsoleModel &model);

private:
    // Window_Scale: the menu bar's and the Version label's fonts follow the controls'.
    void scaleMenuBar();
    void placeVersion();

    QMainWindow *const window;
    Ui::Main_View *const ui;
    // The menu bar as designed, which Window_Scale grows from: its font and height, pixels.
    QFont menuFont;
    int menuHeight = 0;
    bool staleShown = false; // the position fields show the last known position, greyed
};
