#pragma once
// The preselect list: an observing plan of entries (name, RA text, Dec text) that the operator
// visits one after another. GoTo sends the selected entry to the main window, Next moves the
// selection on by one (from the last entry back to the first) and sends that one; the main
// window advances by message (1034) after each lock on target, and that automatic run stops
// after the last entry unless Repeat is checked in the Edit menu. Every change of the entries
// is kept as the last list (documents folder), which comes back when the console starts. Entries
// come from the catalogue, from the add dialog, from the planetarium (message 1035 while this
// window is visible) and from preselect files. Planets are sent with the position of the moment.
#include "frame/guard.h"
#include "frame/signals.h"
#include "sky/preselect_list.h"
#include "sky/visibility.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class F_preselect;
}
class QAction;
class QFileDialog;
class QLabel;
class QListWidget;
class TF_list;
class TF_presel_add;
class QPushButton;
class QTimer;

class TF_preselect : public QMainWindow {
    Q_OBJECT
public:
    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter report;
    // A list file that could not be read or written, said once through REPORT.
    void reportFileError(const std::exception &error);
    // The catalogue and the add dialog are the windows it opens for a new entry.
    TF_preselect(TF_list *list, TF_presel_add *add, QWidget *parent = nullptr);
    ~TF_preselect() override;

    void FormCreate();
    void FormActivate();
    void B_LeftClick();  // GoTo
    void B_RightClick(); // Next
    void Add1Click();
    void Delete1Click();
    void UpMove1Click();
    void DownMove1Click();
    void ManualAdd1Click();
    void ListBox1DblClick();
    void Load1Click();
    void Save1Click();
    void Exit1Click();
    // Message 1034: the automatic advance after a lock. Entries below the horizon or too near
    // the Sun are passed over, each with a note in the list; when none is up nothing is sent.
    // After the last entry the run ends (and says so) unless Repeat is checked.
    void ONNEXT();
    // Orders the entries by their next meridian crossing, for the night ahead.
    void meridianOrderClick();
    // Message 1035: a position from the planetarium becomes a candidate entry.
    void ONPOINT(const signals_::Tpoint_data &POINT);

    // Sends the selected entry (the first when none is selected) to the main window.
    void SENDGOTO();
    // Selects the next entry (the first after the last, or when none is selected) and sends it.
    void SENDNEXT();
    // Appends the object chosen in the catalogue window.
    void ADDITEM();
    // Deletes the selected entry.
    void DELITEM();
    // Opens the add dialog with these texts (Dec without blanks) and appends what it confirms.
    void PRESEL_MAN_ADD(const QString &NAME, const QString &RA, const QString &DEC);
    // Load: true when the operator chose a file.
    bool SELECT_FILE();
    // Full name of the last file chosen with Load (also one that had to be created); proposed
    // as the file name when saving.
    const QString &listFile() const { return PRESELECTLIST; }

    // The entries in list order, and one more at the end.
    const preselect_list::TEntries &entries() const { return entries_; }
    void append(const preselect_list::TEntry &ENTRY);
    // Brings back the list kept at the last change, when there is one (at the window's making,
    // once the documents folder is known).
    void restoreLast();

    QListWidget *ListBox1() const;
    QLabel *listHeader() const; // the column headers over the list
    QLabel *lState() const;     // the end of a run, a list brought back
    QPushButton *B_Left() const;
    QPushButton *B_Right() const;
    QAction *menuItem(const QString &NAME) const; // a menu entry by its name, e.g. "Load1"
    // The file dialogs, made when first needed: building one costs some 10 ms, which the
    // start of the console does not pay.
    QFileDialog *OpenDialog1();
    QFileDialog *SaveDialog1();

    // The moment the altitudes, the passing over and the planets are computed for (UTC).
    std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;

Q_SIGNALS:
    // Message 1035 to the main window: an entry to go to now.
    void pointChosen(const signals_::Tpoint_data &point);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Shows the entries, each with its altitude now and the note of its last passing over,
    // and selects ROW (none for -1).
    void redraw(int ROW);
    // REDRAW, and the entries kept as the last list.
    void changed(int ROW);
    void keepList();
    QString noteText(const preselect_list::TEntry &entry) const;
    QString caption(const char *name, const char *english) const;
    // The note under the list, worded anew whenever the window is activated (none: empty).
    void showState(std::function<QString()> text);
    void connectHandlers();

    TF_list *const fList;            // the catalogue, for an entry chosen there
    TF_presel_add *const fPreselAdd; // the add dialog, for a typed or edited entry
    std::unique_ptr<Ui::F_preselect> ui;
    preselect_list::TEntries entries_;
    QString PRESELECTLIST;
    QFileDialog *openDialog = nullptr;
    QFileDialog *saveDialog = nullptr;
    QTimer *altitudeTimer;                          // redraws the altitudes while shown
    QHash<QString, visibility::SkipReason> skipped; // the entries passed over, by their line
    bool keepFailed = false;            // the last list could not be written at the last change
    std::function<QString()> stateText; // the note under the list
};
