#include "list.h"

#include "frame/params.h"
#include "frame/settings.h"
#include "frame/system_init.h"
#include "sky/convert.h"
#include "sky/planets.h"
#include "ui_list.h"
#include "windows/catalogue_table.h"
#include "windows/file_dialog.h"
#include "windows/form_language.h"
#include "windows/form_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <array>
#include <utility>

namespace list {

namespace {

// FONT at the largest pixel size whose line height fits CELL pixels.
QFont fitted(QFont FONT, int CELL) {
    FONT.setPixelSize(CELL);
    const int height = QFontMetrics(FONT).height();
    if (height > CELL)
        FONT.setPixelSize(qMax(1, CELL * CELL / height));
    return FONT;
}

// Altitude and azimuth change by up to a quarter degree a minute: refreshed that often (ms).
constexpr int REFRESH_MS = 60 * 1000;

// The column headers: their language file entries and English texts.
const std::array<std::pair<const char *, const char *>, CatalogueTable::ColumnCount> HEADERS{{
    {"Col_Name", "Name"},
    {"Col_RA", "RA"},
    {"Col_Dec", "Dec"},
    {"Col_Alt", "Alt"},
    {"Col_Az", "Az"},
    {"Col_Common", "Common name"},
}};

} // namespace

void fitFonts(QWidget *WINDOW, QWidget *LIST, int CELL) {
    WINDOW->setFont(fitted(WINDOW->font(), CELL));
    LIST->setFont(fitted(QFontDatabase::systemFont(QFontDatabase::FixedFont), CELL));
}

void setLines(QListWidget *BOX, const QStringList &LINES) {
    // One model reset instead of one insertion per line; with uniform item sizes the view
    // does not measure every line either.
    BOX->setUpdatesEnabled(false);
    BOX->clear();
    BOX->addItems(LINES);
    BOX->setUpdatesEnabled(true);
}

int selectedRow(const QListWidget *BOX) {
    const QListWidgetItem *item = BOX->currentItem();
    return item && item->isSelected() ? BOX->row(item) : -1;
}

int selectedRow(const QAbstractItemView *view) {
    const QModelIndex current = view->currentIndex();
    return current.isValid() && view->selectionModel()->isSelected(current) ? current.row() : -1;
}

} // namespace list

using namespace list;

TF_list::TF_list(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::F_list>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_list"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setupTable();
    fitFonts(this, ui->ListBox1, 16);
    fitColumns();
    // The menu bar takes the height its font needs; the controls keep their design places
    // below it, as in a main window.
    const int menuHeight = ui->MainMenu1->sizeHint().height();
    ui->MainMenu1->setGeometry(0, 0, width(), menuHeight);
    ui->centralwidget->move(0, menuHeight);
    resize(width(), ui->centralwidget->height() + menuHeight);

    // Every handler guarded: what it throws goes to REPORT.
    const auto on = [this](auto *sender, auto signal, auto handler) {
        guard::connect(sender, signal, this, handler, &report);
    };
    on(ui->Button1, &QPushButton::clicked, &TF_list::Button1Click);
    on(ui->Button2, &QPushButton::clicked, &TF_list::Button2Click);
    on(ui->Button3, &QPushButton::clicked, &TF_list::Button3Click);
    on(ui->Open1, &QAction::triggered, &TF_list::Open1Click);
    on(ui->ComboBox1, &QComboBox::currentIndexChanged, &TF_list::ComboBox1Change);
    on(ui->SearchStr, &QLineEdit::textChanged, &TF_list::SearchStrChange);
    on(ui->ListBox1, &QTableView::clicked, &TF_list::ListBox1Click);
    on(ui->ListBox1, &QTableView::doubleClicked, &TF_list::ListBox1DblClick);
    on(ui->AboveHorizon, &QCheckBox::toggled, &TF_list::aboveHorizonToggled);
    on(refresh, &QTimer::timeout, &TF_list::refreshHorizontal);
    FormCreate();
    size::GET_OBJECTS(this);
}

TF_list::~TF_list() {}

void TF_list::setupTable() {
    model = new CatalogueTable(&report, this);
    loader = new LatestWork(&report, this);
    ui->ListBox1->setModel(model);
    // Rows of one height, measured once: a section of thousands of objects fills at once.
    QHeaderView *rowsHeader = ui->ListBox1->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->hide();
    QHeaderView *columns = ui->ListBox1->horizontalHeader();
    columns->setStretchLastSection(true);
    // File (or search) order until a header is clicked; a third click returns to it.
    columns->setSortIndicatorClearable(true);
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    ui->ListBox1->setSortingEnabled(true);
    refresh = new QTimer(this);
    refresh->setInterval(REFRESH_MS);
}

void TF_list::fitColumns() {
    const QFontMetrics metrics(ui->ListBox1->font());
    const int pad = metrics.horizontalAdvance(QLatin1Char('M')) * 2;
    const auto fit = [&](const char *sample) {
        return metrics.horizontalAdvance(QString::fromUtf8(sample)) + pad;
    };
    QHeaderView *columns = ui->ListBox1->horizontalHeader();
    columns->resizeSection(CatalogueTable::NameColumn, fit("NGC 1234 ABCD"));
    columns->resizeSection(CatalogueTable::RaColumn, fit("23h59m59.9s"));
    columns->resizeSection(CatalogueTable::DecColumn, fit("-89d59'59.9\""));
    columns->resizeSection(CatalogueTable::AltColumn, fit("-89.9°"));
    columns->resizeSection(CatalogueTable::AzColumn, fit("359.9°"));
    ui->ListBox1->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
}

void TF_list::translateCaptions() {
    language::SETALL(this);
    QStringList texts;
    for (const auto &[entry, english] : HEADERS)
        texts << language::GETCAPTION(objectName(), QLatin1String(entry), QLatin1String(english));
    model->setHeaders(texts);
}

QComboBox *TF_list::ComboBox1() const {
    return ui->ComboBox1;
}
QLineEdit *TF_list::SearchStr() const {
    return ui->SearchStr;
}
QPushButton *TF_list::Button1() const {
    return ui->Button1;
}
QPushButton *TF_list::Button2() const {
    return ui->Button2;
}
QPushButton *TF_list::Button3() const {
    return ui->Button3;
}
QTableView *TF_list::ListBox1() const {
    return ui->ListBox1;
}
QCheckBox *TF_list::aboveHorizon() const {
    return ui->AboveHorizon;
}
CatalogueTable *TF_list::table() const {
    return model;
}
QTimer *TF_list::refreshTimer() const {
    return refresh;
}
QAction *TF_list::open1() const {
    return ui->Open1;
}

void TF_list::FormCreate() {
    // (The design geometry for proportional scaling is recorded here once scaling exists.)
    POINT = signals_::Tpoint_data();
}

QString TF_list::objectFileComplaint(QString &FOUND) const {
    const QString value = settings::objectFile();
    FOUND = catalogue::findObjectFile(value);
    if (value.isEmpty())
        return language::GETCAPTION(objectName(), QStringLiteral("File_not_set_msg"),
                                    QStringLiteral("objects file not set"));
    if (FOUND.isEmpty())
        return language::GETCAPTION(objectName(), QStringLiteral("File_not_found_msg"),
                                    QStringLiteral("objects file not found"));
    return QString();
}

void TF_list::FormActivate() {
    translateCaptions();
    if (SELECT_FILE)
        return; // an activation caused by the file dialog that this handler opened

    QString file;
    for (QString complaint = objectFileComplaint(file); !complaint.isEmpty();
         complaint = objectFileComplaint(file)) {
        showRecords({});
        {
            const QSignalBlocker quiet(ui->ComboBox1);
            ui->ComboBox1->clear();
        }
        QMessageBox::information(this,
                                 language::GETCAPTION(objectName(),
                                                      QStringLiteral("Complaint_title"),
                                                      QStringLiteral("config")),
                                 complaint, QMessageBox::Ok);
        SELECT_FILE = true;
        const bool chosen = GET_FILE();
        SELECT_FILE = false;
        if (!chosen)
            return; // no file: the window stays open and empty
    }
    LOAD_FILE(file);
}

void TF_list::LOAD_FILE(const QString &FILENAME) {
    if (OBJECT_LIST && catalogue::isCurrent(*OBJECT_LIST, FILENAME)) {
        loader->cancel(); // a load of another file that was asked for before is not wanted
        showSections();
        return;
    }
    // Until the file is read, the window shows nothing of the one before.
    showRecords({});
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->clear();
    }
    loader->request([this, FILENAME](const LatestWork::Ticket &) -> LatestWork::Apply {
        try {
            catalogue::CataloguePtr read = catalogue::readIndexed(FILENAME);
            // The catalogue it replaces stays in the function, to be freed elsewhere.
            return [this, read = std::move(read)]() mutable {
                std::swap(OBJECT_LIST, read);
                showSections();
            };
        } catch (const catalogue::EFileError &error) {
            // Said once, naming the file; the catalogue loaded before stays.
            return [this, text = QString::fromLocal8Bit(error.what())] {
                showSections();
                report(text);
            };
        }
    });
}

void TF_list::showSections() {
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->clear();
        // The planets' section is the console's own: shown in the operator's language. The
        // catalogue's own sections are its names.
        const QStringList none;
        const QStringList &sections = OBJECT_LIST ? OBJECT_LIST->sections : none;
        for (qsizetype i = 0; i < qMin(sections.size(), qsizetype(MAX_SECTIONS)); ++i)
            ui->ComboBox1->addItem(catalogue::isPlanets(sections.at(i))
                                       ? language::GETCAPTION(objectName(),
                                                              QStringLiteral("Planets_section"),
                                                              sections.at(i))
                                       : sections.at(i),
                                   sections.at(i));
        if (ui->ComboBox1->currentIndex() < 0 && ui->ComboBox1->count() > 0)
            ui->ComboBox1->setCurrentIndex(0);
    }
    // What the operator typed while the file was read is searched for.
    if (!ui->SearchStr->text().isEmpty())
        Button3Click();
    else if (ui->ComboBox1->count() > 0)
        FILL_LIST(ui->ComboBox1->currentData().toString());
    else
        showRecords({});
    RESIZE_WIN();
}

void TF_list::FILL_LIST(const QString &TYP) {
    if (!catalogue::isPlanets(TYP)) {
        showRecords(OBJECT_LIST,
                    [TYP](const catalogue::IndexedCatalogue &source, const LatestWork::Ticket &) {
                        return catalogue::sectionPositions(source, TYP);
                    });
        return;
    }
    // The nine bodies for the present moment; the file's own lines of this section are not
    // shown.
    catalogue::TObject_list rows;
    for (const planets::Tp_row &row : planets::PLANET_LIST(now()))
        rows.append({TYP, row[0], row[1], row[2]});
    showRecords(catalogue::indexCatalogue(rows));
}

void TF_list::showRecords(catalogue::CataloguePtr SOURCE, CatalogueTable::Pick PICK) {
    model->setRecords(std::move(SOURCE), std::move(PICK), catalogueSiteFromParams(), now());
}

bool TF_list::busy() const {
    return loader->busy() || model->busy();
}

void TF_list::refreshHorizontal() {
    model->refreshHorizontal(catalogueSiteFromParams(), now());
}

void TF_list::aboveHorizonToggled() {
    model->setAboveHorizonOnly(ui->AboveHorizon->isChecked());
}

void TF_list::ComboBox1Change() {
    if (ui->ComboBox1->currentIndex() >= 0)
        FILL_LIST(ui->ComboBox1->currentData().toString());
}

void TF_list::Button3Click() {
    // Searched off the window thread; each keystroke supersedes the search before it.
    showRecords(
        OBJECT_LIST, [text = ui->SearchStr->text()](const catalogue::IndexedCatalogue &source,
                                                    const LatestWork::Ticket &ticket) {
            return catalogue::searchPositions(source, text, [&] { ticket.stopIfSuperseded(); });
        });
}

void TF_list::SearchStrChange() {
    // Searched as typed; an emptied text shows the chosen section again.
    if (ui->SearchStr->text().isEmpty())
        ComboBox1Change();
    else
        Button3Click();
    // Enter now searches.
    ui->Button1->setDefault(false);
    ui->Button3->setDefault(true);
}

void TF_list::ListBox1Click() {
    // Enter now chooses.
    ui->Button3->setDefault(false);
    ui->Button1->setDefault(true);
}

void TF_list::ListBox1DblClick() {
    Button1Click();
}

void TF_list::Button1Click() {
    const int row = selectedRow(ui->ListBox1);
    if (row < 0 || row >= model->rowCount())
        return;
    const catalogue::Obj &chosen = model->object(row);
    // Converted first: a text that is no position reaches the error report and the window
    // stays open with POINT unchanged.
    const double ra = convert::HOURTOREAL(chosen.RA);
    const double de = convert::DEGTOREAL(chosen.DEC);
    POINT.NAME = catalogue::nameColumn(chosen.NAME);
    POINT.RA = ra;
    POINT.DE = de;
    POINT.SRC = signals_::SRCLIST;
    accept();
}

void TF_list::Button2Click() {
    reject();
}

void TF_list::Open1Click() {
    GET_FILE();
}

QFileDialog *TF_list::OpenDialog1() {
    if (!openDialog) {
        openDialog = new QFileDialog(this);
        openDialog->setObjectName(QStringLiteral("OpenDialog1"));
        openDialog->setFileMode(QFileDialog::ExistingFile);
    }
    return openDialog;
}

bool TF_list::GET_FILE() {
    OpenDialog1();
    openDialog->setNameFilters(
        language::GETCAPTION(objectName(), QStringLiteral("File_filter"),
                             QStringLiteral("Object list (*.lst);;All (*.*)"))
            .split(QStringLiteral(";;")));
    openDialog->setDirectory(system_init::DOCPATH);
    if (file_dialog::run(*openDialog) != QDialog::Accepted || openDialog->selectedFiles().isEmpty())
        return false;
    params::SET_PARAM(QStringLiteral("Object_File"), openDialog->selectedFiles().constFirst(),
                      QStringLiteral("Objects"));
    FormActivate();
    return true;
}

void TF_list::RESIZE_WIN() {
    // The main window's scale, when it has one.
    size::RESIZE_WIN(this);
    fitPanel();
    fitColumns();
}

void TF_list::fitPanel() {
    const int menuHeight = ui->MainMenu1->height();
    ui->MainMenu1->resize(width(), menuHeight);
    ui->centralwidget->setGeometry(0, menuHeight, width(), height() - menuHeight);
    // The table keeps its left edge as margin on the right too; the buttons stand below it,
    // Goto at the left, Cancel at the right. The gaps keep the design's proportion to the
    // buttons' height: 7 px below and 8 px above buttons of 25 px.
    const QSize panel = ui->centralwidget->size();
    const int margin = ui->ListBox1->x();
    const int buttonHeight = ui->Button1->height();
    const int buttonsTop = panel.height() - buttonHeight * 7 / 25 - buttonHeight;
    ui->Button1->move(margin, buttonsTop);
    ui->Button2->move(panel.width() - margin - ui->Button2->width(), buttonsTop);
    const int tableBottom = buttonsTop - buttonHeight * 8 / 25;
    const int top = ui->ListBox1->y();
    ui->ListBox1->resize(qMax(0, panel.width() - 2 * margin), qMax(0, tableBottom - top));
}

void TF_list::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    fitPanel();
}

bool TF_list::event(QEvent *e) {
    // A modal dialog's activation is its showing. The load runs once the window is on the
    // screen, so a large catalogue never delays its appearance; the window's own message
    // boxes and file dialogs re-activate it without loading again.
    if (e->type() == QEvent::Show && !e->spontaneous()) {
        translateCaptions(); // no English caption flashes up before the load
        RESIZE_WIN();        // opens at the main window's scale, the size it is placed with
        refresh->start();
        QTimer::singleShot(0, this, [this] { guard::run(report, [this] { FormActivate(); }); });
    } else if (e->type() == QEvent::Hide && !e->spontaneous()) {
        refresh->stop();
    }
    return QDialog::event(e);
}
