#pragma once
// The language file applied to windows (the table and its lookups: frame/language.h). A window
// calls SETALL on itself at every activation:
//
//     void TF_list::FormActivate() {
//         language::SETALL(this);
//         ...
//
// The section of a window's entries is its object name ("Main_View", "F_list", ...).
#include "frame/language.h"

#include <span>

class QAction;
class QMenu;
class QWidget;

namespace language {

// Translates the window FORM: the title (entry named like the window), the captions of its
// labels, push buttons, static texts and check boxes (control_kinds.h; controls inside panels
// and group boxes keep theirs), and its menu bar's menus and their direct entries. A missing
// entry leaves a text as it is.
void SETALL(QWidget *FORM);

// One caption: the text of a label, push button, static text or check box from the entry
// named like the control in its window's section.
void SETCAPTION(QWidget *CONTROL);
// A menu entry's text, or a menu's title, from the entry named like it in SECTION.
void SETCAPTION(QAction *ITEM, const QString &SECTION);
void SETCAPTION(QMenu *MENU, const QString &SECTION);

// Fills LST from the list entry (texts separated by ";") named like CONTROL in its window's
// section; the control's own text stays. Without an entry LST keeps what the caller put there.
void SETMULTI(std::span<QString> LST, const QWidget *CONTROL);

} // namespace language
