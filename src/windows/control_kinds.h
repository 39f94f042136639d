#pragma once
// The one table that maps Qt's widgets to the control kinds that translation and scaling know
// ("TButton", "TLabel", ...), and the controls and menu of a window as both see them.
//
//   QPushButton        "TButton"       (checkable: "TToggleBox")
//   QLabel             "TLabel"        (showing a picture: "TImage"; the dynamic property
//                                       kind = "TStaticText" marks a static text)
//   QLineEdit          "TEdit"           QComboBox     "TComboBox"
//   QCheckBox          "TCheckBox"       QListWidget   "TListBox"
//   QFrame             "TBevel"          QTabBar       "TTabControl"
//   QGroupBox          "TGroupBox"       QScrollArea   "TScrollBox"
//   QWidget            "TPanel"          any other class: its own class name
//
// The class must match exactly: a class derived from one of these is a kind of its own (so a
// QLabel, though derived from QFrame, is no bevel). A window's controls are its direct child
// widgets; for a main window (QMainWindow) those on its central widget, below the menu bar. Menu
// items are the menu bar's menus (named by the QMenu) and actions (named by the QAction).
#include <QList>
#include <QString>

class QMenuBar;
class QWidget;

namespace control_kinds {

// The kind of a control.
QString kind(const QWidget *CONTROL);

// The widget whose children are the window's controls: the central widget of a main window
// or of a dialog with a menu bar and a panel named "centralwidget", else the window itself.
QWidget *client(QWidget *FORM);

// The window's controls in child order (the windows among its children left out).
QList<QWidget *> controls(QWidget *FORM);

// The window's menu bar, or null.
QMenuBar *menuBar(QWidget *FORM);

} // namespace control_kinds
