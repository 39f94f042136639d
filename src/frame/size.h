#pragma once
// Proportional window scaling: the design geometry of every control of a window is recorded once,
// right after the window is created, and every rescaling computes from those records, never from
// the current geometry, so repeated resizing accumulates no rounding error. Positions follow each
// axis on its own; sizes and fonts keep their proportions with the smaller factor; only bevels
// (frames) stretch with each axis.
//
// This part holds the records and the arithmetic; windows/form_size.h reads them from a window
// and applies them to it. Control kinds are the names of windows/control_kinds.h ("TButton",
// "TBevel", ...). Sizes and font sizes are pixels.
#include <QString>
#include <QStringList>

#include <vector>

namespace size {

// The record of one control (or of the window itself, or of a menu item).
struct win_obj {
    QString NAME;
    QString TEXT;     // caption or edit text at recording time; list items joined with ";"
    qint32 TOP = 0;   // design top, pixels
    qint32 LEFT = 0;  // design left, pixels
    qint32 WIDTH = 0; // design width, pixels
    qint32 HEIGHT = 0;
    qint32 FONTSIZE = 0; // design font size in pixels; 0 where not recorded
};

// The records of one window: entry 0 is the window itself, entries 1..n its direct controls in
// child order, then its menu items depth first.
struct win_list {
    std::vector<win_obj> FORM;
};

// Every recorded window, in order of first recording.
extern std::vector<win_list> FORM_LIST;

// The main window's scale, taken over by the catalogue and observing-list windows when they are
// shown: WIN_SCALE is set once the main window has been rescaled with Window_Scale on, and
// WIN_RESIZE is the smaller of its height and width factors.
extern bool WIN_SCALE;
extern double WIN_RESIZE;

// The smallest font a rescaling sets, pixels.
constexpr int MIN_FONT_PIXELS = 6;

// Names never scaled (compared without regard to case); every recorded menu item is added.
void ADD_NONRESIZE(const QString &NAME);
// False when NAME was added with ADD_NONRESIZE.
bool RESIZEABLE(const QString &NAME);

// Index of the last window whose entry 0 has exactly the name FORM; -1 when none has.
int findForm(const QString &FORM);
// Records a window: replaces the records of the window named by entry 0, or appends them. The
// names of MENU_COUNT records at the end (the menu items) are added to NON_RESIZE.
void storeForm(const win_list &RECORDS, int MENU_COUNT);

// A copy of the record NAME of the window FORM (both without regard to case). Without such a
// window or record: an empty record.
win_obj GET_CTRL(const QString &FORM, const QString &NAME);

// Whether a control of this kind records its font and text. All of them but the check box have
// their font scaled.
bool recordsFont(const QString &KIND);

// Geometry of a control after rescaling. FONTSIZE 0: the font stays as it is.
struct TScaled {
    qint32 TOP = 0;
    qint32 LEFT = 0;
    qint32 HEIGHT = 0;
    qint32 WIDTH = 0;
    qint32 FONTSIZE = 0;
};

// The rule of the control's kind, applied to its design record. Values are rounded to the
// nearest integer, halves to even.
TScaled scale(const win_obj &DESIGN, const QString &KIND, double H_VAL, double W_VAL,
              double RESIZE);

// The factors of a window now HEIGHT x WIDTH for its design record; RESIZE is the smaller of
// H_VAL and W_VAL. False when the design size is not positive (nothing to scale from).
bool factors(const win_obj &WINDOW, int HEIGHT, int WIDTH, double &H_VAL, double &W_VAL,
             double &RESIZE);

// Forgets every record and the shared scale (tests and a fresh start only).
void clear();

} // namespace size
