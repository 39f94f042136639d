#include "params_edit.h"

#include "frame/colors.h"
#include "frame/param_check.h"
#include "frame/param_values.h"
#include "frame/system_init.h"
#include "ui_param_view.h"
#include "windows/form_language.h"
#include "windows/form_size.h"
#include "windows/param_row.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Height of the controls of one row, in pixels (rows are ROW_PITCH apart).
constexpr int ROW_HEIGHT = 23;
// Room right of the unit label, in pixels.
constexpr int UNIT_WIDTH = 100;

// The combo box's items: the text before each ";" (possibly empty), and the text after the
// last ";" when it is not empty.
QStringList comboItems(const QString &POS_VAL) {
    QStringList items = params::SPLIT_VALUES(POS_VAL, QStringLiteral(";"));
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// Smallest font a long parameter name is shrunk to, in points.
constexpr double NAME_MIN_POINTS = 6.5;

// A name wider than its label is drawn in a smaller font, so that the edit box beside it does
// not cut it off.
void fitName(QLabel *label, int width) {
    QFont font = label->font();
    if (font.pointSizeF() <= 0)
        return;
    while (QFontMetrics(font).horizontalAdvance(label->text()) > width &&
           font.pointSizeF() > NAME_MIN_POINTS)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

// The whole content of the parameter file, read as the parameter store reads it; none when it
// is missing or cannot be read so (not a regular file, larger than params::MAX_FILE_BYTES).
std::optional<QByteArray> fileContent(const QString &path) {
    QByteArray content;
    if (safe_file::readFile(path, params::MAX_FILE_BYTES, content) != safe_file::TReadResult::OK)
        return std::nullopt;
    return content;
}

} // namespace

Tparam_view::Tparam_view(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::param_view>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("param_view"));
    guard::connect(ui->Exit_Button, &QPushButton::clicked, this, &Tparam_view::Exit_ButtonClick,
                   &report);
    guard::connect(ui->Save_Button, &QPushButton::clicked, this, &Tparam_view::Save_ButtonClick,
                   &report);
    guard::connect(ui->Cancel_Button, &QPushButton::clicked, this, &Tparam_view::Cancel_ButtonClick,
                   &report);
    guard::connect(ui->TabControl1, &QTabBar::currentChanged, this, &Tparam_view::TabControl1Change,
                   &report);
    connectSetButtons();
    designFont = font();
    for (QWidget *button : {ui->Exit_Button, ui->Save_Button, ui->Cancel_Button})
        designButtons.emplace_back(button, button->geometry());
    FormCreate();
}

Tparam_view::~Tparam_view() {}

QTabBar *Tparam_view::TabControl1() const {
    return ui->TabControl1;
}
QScrollArea *Tparam_view::ScrollBox1() const {
    return ui->ScrollBox1;
}
QPushButton *Tparam_view::Exit_Button() const {
    return ui->Exit_Button;
}
QPushButton *Tparam_view::Save_Button() const {
    return ui->Save_Button;
}
QPushButton *Tparam_view::Cancel_Button() const {
    return ui->Cancel_Button;
}

params::PARAM_LIST_T &Tparam_view::table() const {
    static params::PARAM_LIST_T none;
    none.clear();
    return LOC_PARAM_LIST ? *LOC_PARAM_LIST : none;
}

int Tparam_view::editOwn() {
    LOC_PARAM_LIST = &params::PARAM_LIST;
    LOC_PARAM_LEN = params::PARAM_LEN;
    REMOTE_EDIT = false;
    return exec();
}

QSize Tparam_view::ownTableSize() const {
    // Room for a row's label, control, unit and reset button, and the tabs around the rows.
    const int rowWidth = LEFT_MARGIN + ParamRow::LABEL_WIDTH + ParamRow::INPUT_WIDTH +
                         ParamRow::UNIT_WIDTH + ParamRow::RESET_WIDTH + 2 * LEFT_MARGIN;
    return QSize(std::max(designSize.width(), rowWidth + 48), std::max(designSize.height(), 420));
}

int Tparam_view::editRemote(params::PARAM_LIST_T &table) {
    FORM_FILLED = false;
    LOC_PARAM_LIST = &table;
    LOC_PARAM_LEN = int(table.size());
    REMOTE_EDIT = true;
    const int result = exec();
    FORM_FILLED = false;
    REMOTE_EDIT = false;
    return result;
}

void Tparam_view::FormCreate() {
    FORM_FILLED = false;
}

void Tparam_view::FormActivate() {
    setFont(designFont); // laid out at the design size first
    language::SETALL(this);
    params::PARAM_LIST_T &params = table();
    LOC_PARAM_LEN = int(params.size());
    params::GET_SECTIONS(sectionList, false, params);
    FILL(params, LOC_PARAM_LEN);
    if (!FORM_FILLED) {
        rebuildTabs();
        FORM_FILLED = true;
    }
    SELECT_SECTION(ui->TabControl1->tabText(ui->TabControl1->currentIndex()));
    shadowList = params;
    REM_PARAM_SEND = false;
    showSetButtons();
    applyScale();
    // Every tab's name whole: a window too narrow for the tabs (a long language, a large
    // font) grows by what they lack, in pixels at the window's scale.
    const int missing = ui->TabControl1->sizeHint().width() - ui->TabControl1->width();
    if (missing > 0)
        resize(width() + missing, height());
}

double Tparam_view::scale() const {
    return size::WIN_SCALE && size::WIN_RESIZE > 0 ? size::WIN_RESIZE : 1.0;
}

void Tparam_view::applyScale() {
    const double s = scale();
    if (s == 1.0)
        return;
    const auto scaled = [s](const QRect &r) { return size::scaledRect(r, s); };
    const auto grow = [s](const QFont &font) { return size::scaledFont(font, s); };
    setFont(grow(designFont));
    for (const auto &[button, designed] : designButtons)
        button->setGeometry(scaled(designed));
    for (QPushButton *button : {ui->saveSetButton, ui->compareSetButton, ui->loadSetButton})
        button->setGeometry(scaled(button->geometry()));
    // The rows, built at the design size; a control with a font size of its own (an
    // explanation) grows with it.
    for (QWidget *w : ui->ScrollBox1Contents->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        w->setGeometry(scaled(w->geometry()));
        // (A font that only sets the weight takes its size from the window's already.)
        if (w->testAttribute(Qt::WA_SetFont) && (w->font().resolveMask() & QFont::SizeResolved))
            w->setFont(grow(w->font()));
    }
    resize(scaled(QRect(QPoint(), size())).size());
    FormResize();
    SELECT_SECTION(QString());
}

void Tparam_view::FormResize() {
    // The tabs and their page follow the window; the buttons stay along its bottom edge (all
    // margins in design pixels at the window's scale).
    const double s = scale();
    const auto px = [s](int design) { return int(std::lround(design * s)); };
    const int w = width(), h = height();
    // The controller's set has the row of set-file buttons at the bottom, the others above it.
    const int setRow = REMOTE_EDIT ? px(SET_ROW_HEIGHT) : 0;
    ui->TabControl1->setGeometry(px(8), px(8), w - px(16), h - px(53) - setRow);
    ui->ScrollBox1->setGeometry(px(8), px(32), ui->TabControl1->width() - px(16),
                                ui->TabControl1->height() - px(40));
    const int buttonsTop = h - px(37) - setRow;
    ui->Exit_Button->move(ui->Exit_Button->x(), buttonsTop);
    ui->Save_Button->move(ui->Save_Button->x(), buttonsTop);
    ui->Cancel_Button->move(w - px(113), buttonsTop);
    for (QPushButton *button : {ui->saveSetButton, ui->compareSetButton, ui->loadSetButton})
        button->move(button->x(), h - px(37));
}

void Tparam_view::rebuildTabs() {
    QTabBar *tabs = ui->TabControl1;
    const QSignalBlocker quiet(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(tabs->count() - 1);
    // The console's own sections in the operator's language; the controller's are its names.
    // The tab keeps the section's name as its data.
    for (const QString &section : sectionList) {
        if (section.isEmpty())
            continue;
        const int tab = tabs->addTab(
            REMOTE_EDIT ? section
                        : language::GETCAPTION(objectName(), QStringLiteral("Section_") + section,
                                               section));
        tabs->setTabData(tab, section);
    }
    tabs->setCurrentIndex(tabs->count() > 0 ? 0 : -1);
}

void Tparam_view::releaseRows() {
    for (const form_param_t &row : formList) {
        delete row.own;
        delete row.LAB;
        delete row.EDT;
        delete row.CMB;
        delete row.UNT;
    }
    formList.clear();
}

void Tparam_view::markValue(QWidget *field, const params::param_t &entry, const QString &text) {
    QPalette palette = field->palette();
    // The controller's values follow its own words; the console's as the parameter table
    // says.
    const bool usable =
        REMOTE_EDIT ? params::valueUsable(entry, text) : param_values::usable(entry, text);
    palette.setColor(QPalette::Base, colors::color(usable ? colors::CL_WINDOW : colors::CL_RED));
    field->setPalette(palette);
}

form_param_t Tparam_view::VIEW_PARAM_ADD(const QString &NAME, const QString &VALUE,
                                         const QString &POS_VAL, const QString &UNITS, int TOP,
                                         int LEFT) {
    QWidget *area = ui->ScrollBox1Contents;
    form_param_t row;
    params::param_t entry;
    entry.NAME = NAME;
    entry.POS_VAL = POS_VAL;
    entry.UNITS = UNITS;
    const QRect valuePlace(LEFT + PARAM_LABEL_WIDTH, TOP, PARAM_EDIT_WIDTH, ROW_HEIGHT);
    if (POS_VAL.isEmpty()) {
        row.EDT = new QLineEdit(VALUE, area);
        row.EDT->setGeometry(valuePlace);
        connect(
            row.EDT, &QLineEdit::textChanged, row.EDT,
            [this, field = row.EDT, entry](const QString &text) { markValue(field, entry, text); });
        markValue(row.EDT, entry, VALUE);
    } else {
        row.CMB = new QComboBox(area);
        row.CMB->setEditable(true);
        row.CMB->setInsertPolicy(QComboBox::NoInsert);
        row.CMB->setGeometry(valuePlace);
        const QStringList items = comboItems(POS_VAL);
        row.CMB->addItems(items);
        // The last item equal to the value is selected; without one the box starts empty. The
        // console reads its own switches in any letter case: its "yes" is "Yes", and an Exit
        // must not turn it into an empty value.
        int index = int(items.lastIndexOf(VALUE));
        for (int i = int(items.size()) - 1; index < 0 && !REMOTE_EDIT && i >= 0; --i)
            if (items[i].compare(VALUE, Qt::CaseInsensitive) == 0)
                index = i;
        row.CMB->setCurrentIndex(index);
        if (row.CMB->currentIndex() < 0)
            row.CMB->setEditText(QString());
        row.CBOX = true;
        connect(
            row.CMB, &QComboBox::editTextChanged, row.CMB,
            [this, field = row.CMB, entry](const QString &text) { markValue(field, entry, text); });
        markValue(row.CMB, entry, row.CMB->currentText());
    }
    row.LAB = new QLabel(NAME, area);
    row.LAB->setGeometry(LEFT, TOP, PARAM_LABEL_WIDTH, ROW_HEIGHT);
    row.LAB->setToolTip(NAME);
    fitName(row.LAB, PARAM_LABEL_WIDTH - 2);
    row.LAB->raise();
    row.UNT = new QLabel(UNITS, area);
    row.UNT->setGeometry(LEFT + PARAM_LABEL_WIDTH + PARAM_EDIT_WIDTH, TOP, UNIT_WIDTH, ROW_HEIGHT);
    row.UNT->setIndent(4);
    return row;
}

void Tparam_view::FILL(const params::PARAM_LIST_T &PARAMS, int PARAM_SIZE) {
    releaseRows();
    const int size = std::clamp(PARAM_SIZE, 0, int(PARAMS.size()));
    formList.reserve(std::size_t(size));
    // Rows are placed per section; rows of sections without a tab are never shown.
    QHash<QString, int> topOf;
    for (int n = 0; n < size; ++n) {
        const params::param_t &entry = PARAMS[std::size_t(n)];
        if (!topOf.contains(entry.SECTION))
            topOf.insert(entry.SECTION, FIRST_TOP);
        int &top = topOf[entry.SECTION];
        const param_table::ParamSpec *spec = REMOTE_EDIT ? nullptr : param_table::find(entry.NAME);
        form_param_t row;
        if (spec) {
            // A setting the console does not act on keeps its value but takes no place.
            row.own = new ParamRow(*spec, entry.VALUE, ui->ScrollBox1Contents);
            row.own->place(LEFT_MARGIN, top);
            if (!spec->unused)
                top += ParamRow::PITCH;
        } else {
            row = VIEW_PARAM_ADD(entry.NAME, entry.VALUE, entry.POS_VAL, entry.UNITS, top,
                                 LEFT_MARGIN);
            top += ROW_PITCH;
        }
        row.SEC = entry.SECTION;
        formList.push_back(row);
    }
}

void Tparam_view::SELECT_SECTION(const QString &SECTION) {
    Q_UNUSED(SECTION); // the selected tab decides
    if (formList.empty())
        return;
    const int index = ui->TabControl1->currentIndex();
    // Without a tab (no visible section) the page stays empty.
    const QString shown = index < 0 ? QString() : ui->TabControl1->tabData(index).toString();
    int height = 2 * FIRST_TOP;
    bool own = false;
    for (const form_param_t &row : formList) {
        const bool visible = index >= 0 && row.SEC == shown && !(row.own && row.own->spec().unused);
        if (row.own) {
            row.own->setVisible(visible);
            own = true;
        } else {
            row.LAB->setVisible(visible);
            row.UNT->setVisible(visible);
            (row.CBOX ? static_cast<QWidget *>(row.CMB) : row.EDT)->setVisible(visible);
        }
        if (visible)
            height += row.own ? ParamRow::PITCH : ROW_PITCH;
    }
    // The scroll range covers the shown rows, at the window's scale.
    height = int(std::lround(height * scale()));
    QWidget *area = ui->ScrollBox1Contents;
    const int rowWidth = own ? LEFT_MARGIN + ParamRow::LABEL_WIDTH + ParamRow::INPUT_WIDTH +
                                   ParamRow::UNIT_WIDTH + ParamRow::RESET_WIDTH
                             : LEFT_MARGIN + PARAM_LABEL_WIDTH + PARAM_EDIT_WIDTH + UNIT_WIDTH;
    area->resize(
        std::max(ui->ScrollBox1->viewport()->width(), int(std::lround(rowWidth * scale()))),
        std::max(height, ui->ScrollBox1->viewport()->height()));
    ui->ScrollBox1->verticalScrollBar()->setValue(0);
}

void Tparam_view::COMMIT_CHANGES() {
    params::PARAM_LIST_T &params = table();
    // The table can have grown while the window was open (a new parameter set arrived): only
    // entries with a row are committed.
    const std::size_t count = std::min(params.size(), formList.size());
    for (std::size_t n = 0; n < count; ++n) {
        const form_param_t &row = formList[n];
        params::param_t &entry = params[n];
        entry.VALUE = row.own    ? row.own->value()
                      : row.CBOX ? row.CMB->currentText()
                                 : row.EDT->text();
        if (n >= shadowList.size() || entry.VALUE != shadowList[n].VALUE)
            entry.MODIFIED = true;
    }
}

void Tparam_view::TabControl1Change() {
    SELECT_SECTION(ui->TabControl1->tabText(ui->TabControl1->currentIndex()));
}

void Tparam_view::Exit_ButtonClick() {
    if (!ownRowsUsable())
        return;
    COMMIT_CHANGES();
    done(MR_CLOSE);
}

bool Tparam_view::ownRowsUsable() {
    for (const form_param_t &row : formList) {
        if (!row.own || row.own->problem().isEmpty())
            continue;
        // The window stays open with what is typed, on the row to put right.
        for (int i = 0; i < ui->TabControl1->count(); ++i)
            if (ui->TabControl1->tabData(i).toString() == row.SEC)
                ui->TabControl1->setCurrentIndex(i);
        if (report)
            report(row.own->label()->text() + QStringLiteral(": ") + row.own->problem());
        return false;
    }
    return true;
}

void Tparam_view::Save_ButtonClick() {
    if (REMOTE_EDIT) {
        COMMIT_CHANGES();
        REM_PARAM_SEND = true;
        done(MR_OK);
        return;
    }
    // A parameter file that cannot be written: the running table and the file stay as they
    // were, the error goes to the window's reporter, and the window stays open with what is
    // typed.
    if (!ownRowsUsable())
        return;
    const params::PARAM_LIST_T before = table();
    const QString path = system_init::CONFIGPATH + system_init::CONFIGFILE;
    const std::optional<QByteArray> content = fileContent(path);
    try {
        COMMIT_CHANGES();
        saveOwn();
    } catch (const std::exception &) {
        table() = before;
        // Sections saved before the failing one are put back. A file that could not be read
        // was not replaced either: a section save refuses it.
        if (content && fileContent(path) != content)
            safe_file::saveFile(path, *content);
        throw;
    }
    done(MR_OK);
}

void Tparam_view::saveOwn() {
    const safe_file::FileWriter usual;
    const safe_file::FileWriter &chosen = writer ? *writer : usual;
    params::CREATE_BACKUP();
    params::SECTION_LIST all;
    params::GET_SECTIONS(all, true, table());
    // One save of several sections: only the first copies the file from before it to the
    // backup, which the later ones would overwrite with a half-saved file.
    bool first = true;
    for (const QString &section : all) {
        if (section.isEmpty())
            continue;
        params::SAVE_PARAM(section, chosen, first);
        first = false;
    }
}

void Tparam_view::Cancel_ButtonClick() {
    done(MR_CANCEL);
}

void Tparam_view::reject() {
    done(MR_CANCEL);
}

void Tparam_view::showEvent(QShowEvent *e) {
    // The window's activation: every opening builds the rows anew from the table. A window
    // that comes back to the front (after a message box) keeps what is typed.
    if (!e->spontaneous())
        FormActivate();
    QDialog::showEvent(e);
}

void Tparam_view::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    FormResize();
}
