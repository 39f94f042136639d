#include "list.h"

#include "frame/params.h"
#include "frame/system_init.h"
#include "main/application.h"
#include "sky/convert.h"
#include "sky/planets.h"
#include "ui_list.h"
#include "windows/form_language.h"
#include "windows/form_size.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace list {

catalogue::TObject_list OBJECT_LIST;
bool SELECT_FILE = false;

namespace {

// FONT at the largest pixel size whose line height fits CELL pixels.
QFont fitted(QFont FONT, int CELL) {
    FONT.setPixelSize(CELL);
    const int height = QFontMetrics(FONT).height();
    if (height > CELL)
        FONT.setPixelSize(qMax(1, CELL * CELL / height));
    return FONT;
}

} // namespace

void FIT_FONTS(QWidget *WINDOW, QWidget *LIST, int CELL) {
    WINDOW->setFont(fitted(WINDOW->font(), CELL));
    LIST->setFont(fitted(QFontDatabase::systemFont(QFontDatabase::FixedFont), CELL));
}

void SET_LINES(QListWidget *BOX, const QStringList &LINES) {
    // One model reset instead of one insertion per line; with uniform item sizes the view
    // does not measure every line either.
    BOX->setUpdatesEnabled(false);
    BOX->clear();
    BOX->addItems(LINES);
    BOX->setUpdatesEnabled(true);
}

int SELECTED_ROW(const QListWidget *BOX) {
    const QListWidgetItem *item = BOX->currentItem();
    return item && item->isSelected() ? BOX->row(item) : -1;
}

} // namespace list

using namespace list;

TF_list::TF_list(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::F_list>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_list"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FIT_FONTS(this, ui->ListBox1, 16);
    // The menu bar takes the height its font needs; the controls keep their design places
    // below it, as in a main window.
    const int menuHeight = ui->MainMenu1->sizeHint().height();
    ui->MainMenu1->setGeometry(0, 0, width(), menuHeight);
    ui->centralwidget->move(0, menuHeight);
    resize(width(), ui->centralwidget->height() + menuHeight);

    // Every handler guarded: what it throws goes to REPORT.
    const auto on = [this](auto *sender, auto signal, auto handler) {
        guard::CONNECT(sender, signal, this, handler, &REPORT);
    };
    on(ui->Button1, &QPushButton::clicked, &TF_list::Button1Click);
    on(ui->Button2, &QPushButton::clicked, &TF_list::Button2Click);
    on(ui->Button3, &QPushButton::clicked, &TF_list::Button3Click);
    on(ui->Open1, &QAction::triggered, &TF_list::Open1Click);
    on(ui->ComboBox1, &QComboBox::currentIndexChanged, &TF_list::ComboBox1Change);
    on(ui->SearchStr, &QLineEdit::textChanged, &TF_list::SearchStrChange);
    on(ui->ListBox1, &QListWidget::itemClicked, &TF_list::ListBox1Click);
    on(ui->ListBox1, &QListWidget::itemDoubleClicked, &TF_list::ListBox1DblClick);
    FormCreate();
    size::GET_OBJECTS(this);
}

TF_list::~TF_list() {}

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
QListWidget *TF_list::ListBox1() const {
    return ui->ListBox1;
}
QAction *TF_list::Open1() const {
    return ui->Open1;
}

void TF_list::FormCreate() {
    // (The design geometry for proportional scaling is recorded here once scaling exists.)
    POINT = signals_::Tpoint_data();
}

QString TF_list::OBJECT_FILE_COMPLAINT(QString &FOUND) const {
    const QString value = params::GET_PARAM(QStringLiteral("Object_File"));
    FOUND = catalogue::FIND_OBJECT_FILE(value);
    if (value.isEmpty())
        return QStringLiteral("objects file not set");
    if (FOUND.isEmpty())
        return QStringLiteral("objects file not found");
    return QString();
}

void TF_list::FormActivate() {
    language::SETALL(this);
    if (SELECT_FILE)
        return; // an activation caused by the file dialog that this handler opened

    ui->ListBox1->clear();
    SHOWN.clear();
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->clear();
    }
    QString file;
    for (QString complaint = OBJECT_FILE_COMPLAINT(file); !complaint.isEmpty();
         complaint = OBJECT_FILE_COMPLAINT(file)) {
        QMessageBox::information(this, QStringLiteral("config"), complaint, QMessageBox::Ok);
        SELECT_FILE = true;
        const bool chosen = GET_FILE();
        SELECT_FILE = false;
        if (!chosen)
            return; // no file: the window stays open and empty
    }
    LOAD_FILE(file);
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->addItems(catalogue::SECTIONS(OBJECT_LIST));
        if (ui->ComboBox1->currentIndex() < 0 && ui->ComboBox1->count() > 0)
            ui->ComboBox1->setCurrentIndex(0);
    }
    if (ui->ComboBox1->count() > 0)
        FILL_LIST(ui->ComboBox1->currentText());
    RESIZE_WIN();
}

void TF_list::LOAD_FILE(const QString &FILENAME) {
    try {
        OBJECT_LIST = catalogue::READ_CATALOGUE(FILENAME);
    } catch (const catalogue::EFileError &error) {
        // Said once, naming the file; the catalogue loaded before stays.
        const QString text = QString::fromLocal8Bit(error.what());
        guard::RUN(REPORT, [&] { REPORT(text); });
    }
}

void TF_list::FILL_LIST(const QString &TYP) {
    if (!catalogue::IS_PLANETS(TYP)) {
        SHOW_RECORDS(catalogue::SECTION_OBJECTS(OBJECT_LIST, TYP));
        return;
    }
    // The nine bodies for the present moment; the file's own lines of this section are not
    // shown.
    ui->ListBox1->clear();
    SHOWN.clear();
    catalogue::TObject_list rows;
    for (const planets::Tp_row &row : planets::PLANET_LIST())
        rows.append({TYP, row[0], row[1], row[2]});
    SHOW_RECORDS(rows);
}

void TF_list::SHOW_RECORDS(const catalogue::TObject_list &RECORDS) {
    SHOWN = RECORDS;
    QStringList lines;
    lines.reserve(RECORDS.size());
    for (const catalogue::obj &o : RECORDS)
        lines.append(catalogue::LIST_LINE(o.NAME, o.RA, o.DEC));
    SET_LINES(ui->ListBox1, lines);
}

void TF_list::ComboBox1Change() {
    if (ui->ComboBox1->currentIndex() >= 0)
        FILL_LIST(ui->ComboBox1->currentText());
}

void TF_list::Button3Click() {
    SHOW_RECORDS(catalogue::SEARCH(OBJECT_LIST, ui->SearchStr->text()));
}

void TF_list::SearchStrChange() {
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
    const int row = SELECTED_ROW(ui->ListBox1);
    if (row < 0 || row >= SHOWN.size())
        return;
    const catalogue::obj &chosen = SHOWN.at(row);
    // Converted first: a text that is no position reaches the error report and the window
    // stays open with POINT unchanged.
    const double ra = convert::HOURTOREAL(chosen.RA);
    const double de = convert::DEGTOREAL(chosen.DEC);
    POINT.NAME = catalogue::NAME_COLUMN(chosen.NAME);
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
        {QStringLiteral("Object list (*.lst)"), QStringLiteral("All (*.*)")});
    openDialog->setDirectory(system_init::DOCPATH);
    if (openDialog->exec() != QDialog::Accepted || openDialog->selectedFiles().isEmpty())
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
}

void TF_list::fitPanel() {
    const int menuHeight = ui->MainMenu1->height();
    ui->MainMenu1->resize(width(), menuHeight);
    ui->centralwidget->setGeometry(0, menuHeight, width(), height() - menuHeight);
}

void TF_list::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    fitPanel();
}

bool TF_list::event(QEvent *e) {
    // A modal dialog's activation is its showing. The load runs once the window is on the
    // screen, so a large catalogue never delays its appearance; the window's own message
    // boxes and file dialogs re-activate it without loading again.
    if (e->type() == QEvent::Show && !e->spontaneous())
        QTimer::singleShot(0, this, [this] { guard::RUN(REPORT, [this] { FormActivate(); }); });
    return QDialog::event(e);
}
