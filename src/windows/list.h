#pragma once
// The object catalogue (modal): the objects of the catalogue file named by Object_File, one
// section at a time or as the result of a name search across all sections; the section
// PLANETS (in any case) shows the nine solar-system bodies computed for the present moment.
// A table shows each object with its altitude and azimuth at the console's site (Lat, Long),
// refreshed each minute while the window is open; objects below the horizon are greyed or,
// with the switch AboveHorizon, left out.
// The chosen object is handed back in POINT after the dialog closes with Accepted.
#include "frame/guard.h"
#include "frame/latest_work.h"
#include "frame/signals.h"
#include "sky/catalogue.h"
#include "windows/catalogue_table.h"

#include <QDateTime>
#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class F_list;
}
class QAbstractItemView;
class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTimer;

namespace list {

// Sections listed in the section box at most: a catalogue whose every object has a header of
// its own would fill it with a million entries, half a second of the window thread. Objects of
// the sections past these are found by the search.
constexpr int MAX_SECTIONS = 1000;

// Runs an event handler of a window; an exception leaving it reaches the application's error

// The window font at the pixel size whose line height fits a cell of CELL pixels, and a
// fixed-pitch font of that size for LIST, so that the columns of list lines line up.
void fitFonts(QWidget *WINDOW, QWidget *LIST, int CELL);

// Replaces the lines of BOX in one step (a catalogue section has thousands of them).
void setLines(QListWidget *BOX, const QStringList &LINES);

// The selected row of BOX, or -1 when no line is selected.
int selectedRow(const QListWidget *BOX);
// The same for a table or any other view: the row of its current index when that is selected.
int selectedRow(const QAbstractItemView *view);

} // namespace list

class TF_list : public QDialog {
    Q_OBJECT
public:
    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter report;
    explicit TF_list(QWidget *parent = nullptr);
    ~TF_list() override;

    // The last chosen object: NAME is the 50-character name column (trailing blanks included),
    // RA and DE in arcseconds, SRC is SRCLIST. Read by the callers after an Accepted result.
    signals_::Tpoint_data POINT;
    // The moment altitude and azimuth are computed for (UTC); tests fix it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

    void FormCreate();
    // The loaded catalogue (none before the first load), and forgetting it, so that the next
    // load reads the file again whatever its state.
    const catalogue::CataloguePtr &loadedCatalogue() const { return OBJECT_LIST; }
    void forgetCatalogue() { OBJECT_LIST.reset(); }
    // The activation handler is asking for a file (its dialog's activations do nothing).
    bool selectingFile() const { return SELECT_FILE; }
    // Captions, then (unless SELECT_FILE is set) the catalogue file: asked for while it is
    // not set or not found, loaded, its sections listed and the first one shown. Runs each
    // time the window is shown and after a file is chosen.
    void FormActivate();
    void ComboBox1Change();
    void Button3Click(); // search
    void SearchStrChange();
    void ListBox1Click();
    void ListBox1DblClick();
    void Button1Click(); // choose the selected line
    void Button2Click(); // cancel
    void Open1Click();
    void aboveHorizonToggled();
    // Altitude and azimuth anew for the site and the time now; the selection stays.
    void refreshHorizontal();

    // Reads the catalogue file into OBJECT_LIST off the window thread, then lists its sections
    // and shows the first (or what the search text finds). A file that is still the one loaded
    // (same size and time of change) is not read again; one that cannot be read is reported
    // and the loaded catalogue stays.
    void LOAD_FILE(const QString &FILENAME);
    // Shows section TYP (the computed planets for PLANETS).
    void FILL_LIST(const QString &TYP);
    // Shows the objects of SOURCE that PICK chooses (all without PICK) in the table, with
    // altitude and azimuth for the site now; the table follows once they are worked out.
    void showRecords(catalogue::CataloguePtr SOURCE, CatalogueTable::Pick PICK = {});
    // A file is being read, or the table is being filled: what is shown is not yet what was
    // last asked for.
    bool busy() const;
    // Lets the operator choose a catalogue file; true when one was chosen.
    bool GET_FILE();
    void RESIZE_WIN();
    // Captions from the language file, the column headers included.
    void translateCaptions();

    QComboBox *ComboBox1() const;
    QLineEdit *SearchStr() const;
    QPushButton *Button1() const;
    QPushButton *Button2() const;
    QPushButton *Button3() const;
    QTableView *ListBox1() const;
    QCheckBox *aboveHorizon() const;
    CatalogueTable *table() const;
    QTimer *refreshTimer() const;
    QAction *open1() const;
    // The file dialog, made when first needed: building one costs some 10 ms, which the start
    // of the console does not pay.
    QFileDialog *OpenDialog1();

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The table with its model, sortable by a header click; the refresh timer.
    void setupTable();
    // The menu bar spans the window and the panel of controls fills the rest below it; the
    // table takes the panel's width and height but for the buttons below it.
    void fitPanel();
    // Column widths for the texts they hold in the table's font.
    void fitColumns();

    // The sections of OBJECT_LIST in the section box, and the first of them (or the search's
    // result when a text is entered) in the table.
    void showSections();

    // The complaint about Object_File ("objects file not set" / "... not found"), empty when
    // it names a file; FOUND is then that file.
    QString objectFileComplaint(QString &FOUND) const;

    std::unique_ptr<Ui::F_list> ui;
    QFileDialog *openDialog = nullptr;
    CatalogueTable *model = nullptr;
    LatestWork *loader = nullptr;
    QTimer *refresh = nullptr;
    // True while the activation handler asks for a file: an activation then does nothing.
    bool SELECT_FILE = false;
    // The loaded catalogue, in file order, with its index; replaced by each load of a file
    // that changed since (none before the first load).
    catalogue::CataloguePtr OBJECT_LIST;
};
