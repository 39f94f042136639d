#pragma once
// The parameter editor (modal). Created once at program start, hidden until it is opened.
//
// It shows a parameter table section by section, one tab per visible section, one row per
// parameter. The controller's parameters: the name, an edit box (free text) or an editable
// combo box (allowed values), the unit. The console's own: a row of the parameter table
// (param_row.h) with its readable label and explanation, the control of its kind, and a mark
// and "Reset to default" for a value that differs from its default. It edits the table it is handed
// in place: committed values are at once the values of that table. It serves the console's own
// table (Save writes the parameter file) and the controller's parameter set (Save only sets
// REM_PARAM_SEND; the caller then sends).
//
// Opening: EDIT_OWN() for the console's own table (menu Parameters1), EDIT_REMOTE(table) for
// the controller's set once it has arrived. Both show the window modally and return its
// result: MR_OK (Save), MR_CLOSE (Exit: committed, nothing written or sent) or MR_CANCEL
// (Cancel, Escape or the title bar: nothing committed).
#include "frame/guard.h"
#include "frame/params.h"
#include "frame/safe_file.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

namespace Ui {
class param_view;
}
namespace param_set_file {
struct Comparison;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class ParamRow;

// The controls of one row.
struct form_param_t {
    QLabel *LAB = nullptr;    // the name
    QLineEdit *EDT = nullptr; // free text (only when CBOX is false)
    QComboBox *CMB = nullptr; // allowed values, editable (only when CBOX is true)
    QLabel *UNT = nullptr;    // the unit
    QString SEC;              // the row's section
    bool CBOX = false;        // the combo box is the row's input control
    ParamRow *own = nullptr;  // a row of the console's own table: its controls instead
};

class Tparam_view : public QDialog {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int MR_OK = 1;
    static constexpr int MR_CANCEL = 2;
    static constexpr int MR_CLOSE = 11;

    // Row layout on the scroll box, in pixels.
    static constexpr int PARAM_LABEL_WIDTH = 100;
    static constexpr int PARAM_EDIT_WIDTH = 121;
    static constexpr int ROW_PITCH = 25;
    static constexpr int FIRST_TOP = 10;
    static constexpr int LEFT_MARGIN = 10;
    // Height of the row of set-file buttons below the others, in pixels.
    static constexpr int SET_ROW_HEIGHT = 32;

    explicit Tparam_view(QWidget *parent = nullptr);
    ~Tparam_view() override;

    // The table to edit (the caller's table itself) and its entry count.
    params::PARAM_LIST_T *LOC_PARAM_LIST = nullptr;
    int LOC_PARAM_LEN = 0;
    // The controller's table is edited: Save sets REM_PARAM_SEND instead of writing the file.
    bool REMOTE_EDIT = false;
    // Set by Save in remote editing, cleared at every opening: the caller sends the modified
    // entries when it finds it set.
    bool REM_PARAM_SEND = false;
    // The tab row has been built for the current table; false rebuilds it at the next opening.
    bool FORM_FILLED = false;

    // Receives the text of an exception that left one of this window's handlers, among them
    // the error of a parameter file that cannot be written.
    guard::TReporter report;
    // Writes the parameter file on Save (the usual safe writer when null; tests give one that
    // fails).
    const safe_file::FileWriter *writer = nullptr;

    // Opens modally on the console's own table (params::PARAM_LIST); the result.
    int editOwn();
    // Opens modally on the controller's table with the tab row rebuilt; the result. Afterwards
    // REM_PARAM_SEND tells whether the operator saved (the entries to send are marked
    // MODIFIED), and the next opening rebuilds the tab row again.
    int editRemote(params::PARAM_LIST_T &table);

    void FormCreate();
    void FormActivate();
    void FormResize();
    void TabControl1Change();
    void Exit_ButtonClick();
    void Save_ButtonClick();
    void Cancel_ButtonClick();
    // The controller's set as a file, shown in remote editing only (params_edit_set.cpp):
    // "Save set…" writes the set as received, "Compare with file…" marks the rows whose values
    // differ from a file, "Load from file…" puts a file's values into the rows, marked, for
    // Save to send; entries of the file that the controller does not have are listed.
    void saveSetClicked();
    void compareSetClicked();
    void loadSetClicked();

    // One row at design position (LEFT, TOP) on the scroll box.
    form_param_t VIEW_PARAM_ADD(const QString &NAME, const QString &VALUE, const QString &POS_VAL,
                                const QString &UNITS, int TOP, int LEFT);
    // All rows of a table, built anew.
    void FILL(const params::PARAM_LIST_T &PARAMS, int PARAM_SIZE);
    // Shows the rows of the selected tab's section (the argument is not what decides).
    void SELECT_SECTION(const QString &SECTION);
    // The input controls' texts into the table; changed entries are marked MODIFIED.
    void COMMIT_CHANGES();

    const std::vector<form_param_t> &FORM_LIST() const { return formList; }
    const params::SECTION_LIST &sections() const { return sectionList; }
    QTabBar *TabControl1() const;
    QScrollArea *ScrollBox1() const;
    QPushButton *Exit_Button() const;
    QPushButton *Save_Button() const;
    QPushButton *Cancel_Button() const;
    QPushButton *saveSetButton() const;
    QPushButton *compareSetButton() const;
    QPushButton *loadSetButton() const;
    // The row's mark from a comparison with a file or a load from one (what the file holds);
    // empty when the row is not marked.
    QString setFileMark(int row) const;

public Q_SLOTS:
    // Cancel, Escape and the title bar close with the cancel result.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void releaseRows();
    void rebuildTabs();
    void saveOwn();
    // Whether every own row holds a value the console can use; else the first that does not
    // is shown on its tab and its reason goes to REPORT.
    bool ownRowsUsable();
    void markValue(QWidget *field, const params::param_t &entry, const QString &text);
    params::PARAM_LIST_T &table() const;
    // The window's size for the console's own table: wide enough for its rows.
    QSize ownTableSize() const;
    // The main window's scale (1 without one), and the window laid out at it: built at the
    // design size, then its font, buttons, rows and size grow.
    double scale() const;
    void applyScale();
    // The set-file buttons (params_edit_set.cpp).
    void connectSetButtons();
    void showSetButtons();
    QString chooseSetFile(bool save);
    // Asks for a file and compares the rows with it, the old marks cleared; false when none was
    // chosen or it cannot be used (the operator has been told why).
    bool compareWithChosenFile(QString &path, param_set_file::Comparison &comparison);
    params::PARAM_LIST_T editedValues() const;
    void markRow(std::size_t n, const QString &mark);
    void clearSetMarks();
    void tellSet(const QString &text);

    std::unique_ptr<Ui::param_view> ui;
    std::vector<form_param_t> formList;
    params::PARAM_LIST_T shadowList;
    params::SECTION_LIST sectionList;
    std::vector<QString> setMarks; // per row, see setFileMark
    QSize designSize;              // the window's size without the set-file buttons
    QFont designFont;
    std::vector<std::pair<QWidget *, QRect>> designButtons;
};
