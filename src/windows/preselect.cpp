#include "preselect.h"

#include "catalogue_table.h"
#include "frame/language.h"
#include "frame/system_init.h"
#include "list.h"
#include "presel_add.h"
#include "sky/catalogue.h"
#include "sky/convert.h"
#include "sky/night_plan.h"
#include "sky/target_text.h"
#include "ui_preselect.h"
#include "windows/file_dialog.h"
#include "windows/form_language.h"
#include "windows/form_size.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

using preselect_list::TEntry;

namespace {

// The load and save dialogs' file kinds, separated by ";;" in the language file.
QStringList fileFilters() {
    return language::GETCAPTION(QStringLiteral("F_preselect"), QStringLiteral("File_filter"),
                                QStringLiteral("Preselect list (*.psl);;All (*.*)"))
        .split(QStringLiteral(";;"));
}

// The list as the operator left it, kept in the documents folder beside the lists saved by
// hand; none while the folder is not known.
QString lastListFile() {
    if (system_init::DOCPATH.isEmpty())
        return QString();
    return system_init::DOCPATH + QStringLiteral("last_list.psl");
}

} // namespace

void TF_preselect::reportFileError(const std::exception &error) {
    const QString text = QString::fromLocal8Bit(error.what());
    guard::run(report, [&] { report(text); });
}

TF_preselect::TF_preselect(TF_list *list, TF_presel_add *add, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), fList(list), fPreselAdd(add),
      ui(std::make_unique<Ui::F_preselect>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_preselect"));
    list::fitFonts(this, ui->ListBox1, 16);
    // The altitudes follow the sky while the list is shown: a minute moves them by at most
    // a quarter of a degree.
    altitudeTimer = new QTimer(this);
    altitudeTimer->setInterval(60 * 1000);
    ui->ListBox1->installEventFilter(this);
    connectHandlers();
    FormCreate();
    size::GET_OBJECTS(this);
}

// Defined here, where Ui::F_preselect is a complete type: the header only declares it, and
// unique_ptr cannot delete an incomplete type.
TF_preselect::~TF_preselect() = default;

void TF_preselect::connectHandlers() {
    // Every handler guarded: what it throws goes to REPORT.
    const auto click = [this](QPushButton *button, void (TF_preselect::*handler)()) {
        guard::connect(button, &QPushButton::clicked, this, handler, &report);
    };
    const auto item = [this](QAction *action, void (TF_preselect::*handler)()) {
        guard::connect(action, &QAction::triggered, this, handler, &report);
    };
    click(ui->B_Left, &TF_preselect::B_LeftClick);
    click(ui->B_Right, &TF_preselect::B_RightClick);
    item(ui->Load1, &TF_preselect::Load1Click);
    item(ui->Save1, &TF_preselect::Save1Click);
    item(ui->Exit1, &TF_preselect::Exit1Click);
    item(ui->Add1, &TF_preselect::Add1Click);
    item(ui->Delete1, &TF_preselect::Delete1Click);
    item(ui->UpMove1, &TF_preselect::UpMove1Click);
    item(ui->DownMove1, &TF_preselect::DownMove1Click);
    item(ui->ManualAdd1, &TF_preselect::ManualAdd1Click);
    item(ui->MeridianOrder1, &TF_preselect::meridianOrderClick);
    guard::connect(
        ui->Repeat1, &QAction::toggled, this, [this] { showState({}); }, &report);
    guard::connect(
        altitudeTimer, &QTimer::timeout, this, [this] { redraw(list::selectedRow(ui->ListBox1)); },
        &report);
    guard::connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this,
                   &TF_preselect::ListBox1DblClick, &report);
}

QListWidget *TF_preselect::ListBox1() const {
    return ui->ListBox1;
}
QLabel *TF_preselect::listHeader() const {
    return ui->ListHeader;
}
QLabel *TF_preselect::lState() const {
    return ui->L_State;
}
QPushButton *TF_preselect::B_Left() const {
    return ui->B_Left;
}
QPushButton *TF_preselect::B_Right() const {
    return ui->B_Right;
}
QAction *TF_preselect::menuItem(const QString &NAME) const {
    return findChild<QAction *>(NAME);
}

void TF_preselect::FormCreate() {
    // (The design geometry for proportional scaling is recorded here once scaling exists.)
}

void TF_preselect::FormActivate() {
    language::SETALL(this);
    // The column headers and the note under the list in the language in use.
    redraw(list::selectedRow(ui->ListBox1));
    showState(stateText);
    size::RESIZE_WIN(this); // the main window's scale, when it has one
}

namespace {

// Widths of the RA and Dec columns of the list, characters: "23h59m59.9s" and
// "-89d59'59.9\"" with blanks after them.
constexpr qsizetype RA_COLUMN = 13;
// The longest Dec form above has 12 characters, which leaves two blanks. The padding never cuts: a
// longer text pushes the rest of its own line to the right.
constexpr qsizetype DEC_COLUMN = 14;

// The key a note of passing over is kept under: the entry's texts.
QString entryKey(const TEntry &entry) {
    // Entries with the same three texts share one note. Changing a text changes the key, so an
    // edited entry no longer shows its old note, while moving or sorting entries keeps the notes
    // with them.
    return entry.NAME + u'\n' + entry.RA + u'\n' + entry.DEC;
}

} // namespace

namespace {

// The altitude column: " 12.3°" or blanks for an entry without a position.
constexpr qsizetype ALT_COLUMN = 8;

// ALTITUDE in arcseconds, NaN when not known.
QString altitudeText(double altitude) {
    if (std::isnan(altitude))
        return QString();
    return QStringLiteral(" %1\u00B0").arg(altitude / 3600, 6, 'f', 1);
}

} // namespace

QString TF_preselect::caption(const char *name, const char *english) const {
    return language::GETCAPTION(objectName(), QLatin1String(name), QString::fromUtf8(english));
}

void TF_preselect::showState(std::function<QString()> text) {
    stateText = std::move(text);
    ui->L_State->setText(stateText ? stateText() : QString());
}

QString TF_preselect::noteText(const TEntry &entry) const {
    const auto note = skipped.constFind(entryKey(entry));
    if (note == skipped.cend())
        return QString();
    const bool down = *note == visibility::SkipReason::BelowHorizon;
    return QStringLiteral("  ") + (down ? caption("Skipped_horizon", "skipped: below the horizon")
                                        : caption("Skipped_sun", "skipped: too near the Sun"));
}

void TF_preselect::redraw(int ROW) {
    // Columns as wide as this list needs (the file keeps its own layout): the longest name
    // and two blanks, then RA, Dec, the altitude now and the note of a passing over.
    qsizetype nameWidth = 8;
    for (const TEntry &entry : std::as_const(entries_))
        nameWidth = std::max(nameWidth, convert::trim(entry.NAME).size());
    QStringList lines;
    QList<double> altitudes; // arcseconds; NaN without a site or a position
    lines.reserve(entries_.size());
    const QDateTime utc = now();
    const std::optional<night_plan::Site> site = night_plan::consoleSite();
    for (const TEntry &entry : std::as_const(entries_)) {
        const double altitude =
            site ? night_plan::altitude(entry, *site, utc).value_or(qQNaN()) : qQNaN();
        altitudes.append(altitude);
        lines.append(convert::trim(entry.NAME).leftJustified(nameWidth + 2) +
                     convert::trim(entry.RA).leftJustified(RA_COLUMN) +
                     convert::trim(entry.DEC).leftJustified(DEC_COLUMN) + altitudeText(altitude) +
                     noteText(entry));
    }
    list::setLines(ui->ListBox1, lines);
    for (int row = 0; row < ui->ListBox1->count(); ++row)
        ui->ListBox1->item(row)->setData(Qt::ForegroundRole, horizonForeground(altitudes.at(row)));
    // The headers over the same columns, in the list's fixed-width font.
    ui->ListHeader->setFont(ui->ListBox1->font());
    ui->ListHeader->setIndent(ui->ListBox1->frameWidth() + 2);
    ui->ListHeader->setText(caption("Col_Name", "Name").leftJustified(nameWidth + 2) +
                            caption("Col_RA", "RA").leftJustified(RA_COLUMN) +
                            caption("Col_Dec", "Dec").leftJustified(DEC_COLUMN) +
                            caption("Col_Alt", "Alt").rightJustified(ALT_COLUMN - 1));
    if (ROW >= 0 && ROW < entries_.size())
        ui->ListBox1->setCurrentRow(ROW);
}

void TF_preselect::changed(int ROW) {
    redraw(ROW);
    keepList();
}

void TF_preselect::keepList() {
    const QString file = lastListFile();
    if (file.isEmpty())
        return;
    try {
        preselect_list::writePreselect(file, entries_);
        keepFailed = false;
    } catch (const catalogue::EFileError &error) {
        if (!keepFailed) // said once, until keeping works again
            reportFileError(error);
        keepFailed = true;
    }
}

void TF_preselect::restoreLast() {
    const QString file = lastListFile();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    try {
        entries_ = preselect_list::readPreselect(file);
    } catch (const catalogue::EFileError &error) {
        reportFileError(error); // the file stays for the operator to look at
        return;
    }
    redraw(-1);
    if (!entries_.isEmpty())
        showState([this, count = entries_.size()] {
            return caption("List_back", "The last list is back: %1 entries").arg(count);
        });
}

void TF_preselect::append(const TEntry &ENTRY) {
    entries_.append(ENTRY);
    changed(list::selectedRow(ui->ListBox1));
}

void TF_preselect::SENDGOTO() {
    if (entries_.isEmpty())
        return;
    int row = list::selectedRow(ui->ListBox1);
    if (row < 0) {
        row = 0;
        ui->ListBox1->setCurrentRow(row);
    }
    Q_EMIT pointChosen(preselect_list::target(entries_.at(row), now()));
}

void TF_preselect::SENDNEXT() {
    if (entries_.isEmpty())
        return;
    const int row = list::selectedRow(ui->ListBox1);
    // The first after the last, and when nothing is selected.
    ui->ListBox1->setCurrentRow(row < 0 || row + 1 >= entries_.size() ? 0 : row + 1);
    SENDGOTO();
}

void TF_preselect::B_LeftClick() {
    showState({});
    SENDGOTO();
}

void TF_preselect::B_RightClick() {
    showState({});
    SENDNEXT();
}

void TF_preselect::ONNEXT() {
    if (entries_.isEmpty())
        return;
    const QDateTime utc = now();
    const night_plan::Advance next =
        night_plan::nextEntry(entries_, list::selectedRow(ui->ListBox1), night_plan::consoleSite(),
                              utc, night_plan::sunDistance(), ui->Repeat1->isChecked());
    for (const auto &[row, reason] : next.skipped)
        skipped.insert(entryKey(entries_.at(row)), reason);
    if (next.row < 0) {
        // Nothing is up, or the run is through the list: nothing goes out.
        if (next.ended)
            showState(
                [this] { return caption("List_ended", "End of the list: the run has stopped"); });
        redraw(list::selectedRow(ui->ListBox1));
        return;
    }
    skipped.remove(entryKey(entries_.at(next.row)));
    redraw(next.row);
    SENDGOTO();
}

void TF_preselect::meridianOrderClick() {
    const std::optional<night_plan::Site> site = night_plan::consoleSite();
    if (!site) {
        report(language::GETCAPTION(objectName(), QStringLiteral("No_site"),
                                    QStringLiteral("Lat or Long cannot be read: the list keeps "
                                                   "its order")));
        return;
    }
    const int selected = list::selectedRow(ui->ListBox1);
    const QList<int> order = night_plan::byMeridianCrossing(entries_, *site, now());
    preselect_list::TEntries sorted;
    for (int row : order)
        sorted.append(entries_.at(row));
    entries_ = sorted;
    changed(selected < 0 ? -1 : int(order.indexOf(selected)));
}

void TF_preselect::ONPOINT(const signals_::Tpoint_data &POINT) {
    if (!isVisible() || POINT.SRC != signals_::SRCTCP)
        return; // the main window slews instead
    // The add dialog is already open (for a typed entry or an earlier candidate): its texts
    // are the operator's and stay; this position is dropped.
    if (fPreselAdd && fPreselAdd->isVisible())
        return;
    PRESEL_MAN_ADD(QString(), target_text::raText(POINT.RA), convert::REALTODEG(POINT.DE));
}

void TF_preselect::ADDITEM() {
    if (!fList || fList->exec() != QDialog::Accepted)
        return;
    const signals_::Tpoint_data &point = fList->POINT;
    append({point.NAME, target_text::raText(point.RA), convert::REALTODEG(point.DE)});
}

void TF_preselect::Add1Click() {
    ADDITEM();
}

void TF_preselect::DELITEM() {
    const int row = list::selectedRow(ui->ListBox1);
    if (row < 0)
        return;
    entries_.removeAt(row);
    changed(-1);
}

void TF_preselect::Delete1Click() {
    DELITEM();
}

void TF_preselect::UpMove1Click() {
    const int row = list::selectedRow(ui->ListBox1);
    if (row <= 0)
        return;
    entries_.swapItemsAt(row, row - 1);
    changed(row - 1);
}

void TF_preselect::DownMove1Click() {
    const int row = list::selectedRow(ui->ListBox1);
    if (row < 0 || row + 1 >= entries_.size())
        return;
    entries_.swapItemsAt(row, row + 1);
    changed(row + 1);
}

void TF_preselect::ManualAdd1Click() {
    if (!fPreselAdd || fPreselAdd->exec() != QDialog::Accepted)
        return;
    append({fPreselAdd->Object_Name()->text(), fPreselAdd->Object_RA()->text(),
            fPreselAdd->Object_Decl()->text()});
}

void TF_preselect::PRESEL_MAN_ADD(const QString &NAME, const QString &RA, const QString &DEC) {
    if (!fPreselAdd)
        return;
    fPreselAdd->Object_Name()->setText(NAME);
    fPreselAdd->Object_RA()->setText(RA);
    fPreselAdd->Object_Decl()->setText(QString(DEC).remove(u' '));
    ManualAdd1Click();
}

void TF_preselect::ListBox1DblClick() {
    const int row = list::selectedRow(ui->ListBox1);
    if (row < 0 || !fPreselAdd)
        return;
    const TEntry &entry = entries_.at(row);
    fPreselAdd->Object_Name()->setText(convert::trim(entry.NAME));
    fPreselAdd->Object_RA()->setText(convert::trim(entry.RA));
    fPreselAdd->Object_Decl()->setText(convert::trim(entry.DEC));
    if (fPreselAdd->exec() != QDialog::Accepted)
        return;
    entries_[row] = {fPreselAdd->Object_Name()->text(), fPreselAdd->Object_RA()->text(),
                     fPreselAdd->Object_Decl()->text()};
    changed(row);
}

// Made once and then reused; as a child of this window it is deleted with it.
QFileDialog *TF_preselect::OpenDialog1() {
    if (!openDialog) {
        openDialog = new QFileDialog(this);
        openDialog->setObjectName(QStringLiteral("OpenDialog1"));
        openDialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A name that does not exist yet is accepted: Load creates it.
        openDialog->setFileMode(QFileDialog::AnyFile);
    }
    return openDialog;
}

QFileDialog *TF_preselect::SaveDialog1() {
    if (!saveDialog) {
        saveDialog = new QFileDialog(this);
        saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
        saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return saveDialog;
}

bool TF_preselect::SELECT_FILE() {
    OpenDialog1();
    openDialog->setNameFilters(fileFilters());
    // Lists are kept in the documents folder (the root folder is never where they are).
    openDialog->setDirectory(system_init::DOCPATH);
    const bool chosen = file_dialog::run(*openDialog) == QDialog::Accepted &&
                        !openDialog->selectedFiles().isEmpty();
    if (chosen) {
        const QString file = openDialog->selectedFiles().constFirst();
        PRESELECTLIST = file;
        try {
            if (QFileInfo::exists(file)) {
                entries_ = preselect_list::readPreselect(file);
                changed(-1);
            } else {
                preselect_list::createEmpty(file);
            }
        } catch (const catalogue::EFileError &error) {
            reportFileError(error); // the entries stay as they were
        }
    }
    show();
    raise();
    activateWindow();
    return chosen;
}

void TF_preselect::Load1Click() {
    SELECT_FILE();
}

void TF_preselect::Save1Click() {
    SaveDialog1();
    saveDialog->setNameFilters(fileFilters());
    saveDialog->setDefaultSuffix(QStringLiteral("psl"));
    saveDialog->setDirectory(system_init::DOCPATH);
    saveDialog->selectFile(PRESELECTLIST);
    if (file_dialog::run(*saveDialog) != QDialog::Accepted || saveDialog->selectedFiles().isEmpty())
        return;
    try {
        preselect_list::writePreselect(saveDialog->selectedFiles().constFirst(), entries_);
    } catch (const catalogue::EFileError &error) {
        reportFileError(error);
    }
}

// Hiding keeps the entries and their notes for the next opening, and the Hide event stops the
// timer.
void TF_preselect::Exit1Click() {
    hide();
}

bool TF_preselect::event(QEvent *e) {
    if (e->type() == QEvent::Show) {
        // Opened at the main window's scale and in the operator's language, also when the
        // window manager does not activate it.
        if (!e->spontaneous())
            FormActivate();
        altitudeTimer->start();
        redraw(list::selectedRow(ui->ListBox1));
    } else if (e->type() == QEvent::Hide) {
        altitudeTimer->stop();
    }
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

bool TF_preselect::eventFilter(QObject *watched, QEvent *e) {
    // The greyed rows keep the ink they were given: a switch between day and night view (a
    // new palette for the list, also while the window is hidden) gives them the new view's ink.
    if (watched == ui->ListBox1 && e->type() == QEvent::PaletteChange)
        redraw(list::selectedRow(ui->ListBox1));
    return QMainWindow::eventFilter(watched, e);
}
