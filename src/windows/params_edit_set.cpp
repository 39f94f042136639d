// The parameter editor's buttons for the controller's set as a file: saved as received,
// compared with the rows, loaded into the rows for the operator to review before Save sends it.
// The file format is param_set_file's; here are only the dialogs, the marks and the messages.
#include "params_edit.h"

#include "frame/colors.h"
#include "frame/language.h"
#include "frame/safe_file.h"
#include "frame/system_init.h"
#include "links/param_set_file.h"
#include "ui_param_view.h"
#include "windows/file_dialog.h"
#include "windows/file_words.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <functional>
#include <optional>

namespace psf = param_set_file;

namespace {

// Room the row of set-file buttons takes below the editor's own buttons, the buttons' least
// width and the gap between two of them, in pixels.
constexpr int SET_BUTTON_WIDTH = 115;
constexpr int SET_BUTTON_GAP = 20;
// Names of the file's entries listed in one message at most; the rest are counted.
constexpr int LISTED_NAMES = 12;
// A marked row's name on amber, and the tabs that hold marked rows in dark amber ($00BBGGRR).
constexpr quint32 MARK_FILL = 0x0080E0FF;
constexpr quint32 MARK_TAB_INK = 0x000060A0;

QString text(const char *name, const char *english) {
    return language::GETCAPTION(QStringLiteral("param_view"), QLatin1String(name),
                                QLatin1String(english));
}

// "A, B, C and 4 more" for a message.
QString listed(const QStringList &names) {
    QString list = names.mid(0, LISTED_NAMES).join(QStringLiteral(", "));
    if (names.size() > LISTED_NAMES)
        list += QLatin1Char(' ') + text("setMore", "and %1 more").arg(names.size() - LISTED_NAMES);
    return list;
}

QStringList unknownNames(const psf::Comparison &comparison) {
    QStringList names;
    for (const psf::Record &record : comparison.unknown)
        names << QStringLiteral("%1 = %2").arg(record.name, record.value);
    return names;
}

} // namespace

QPushButton *Tparam_view::saveSetButton() const {
    return ui->saveSetButton;
}
QPushButton *Tparam_view::compareSetButton() const {
    return ui->compareSetButton;
}
QPushButton *Tparam_view::loadSetButton() const {
    return ui->loadSetButton;
}

QString Tparam_view::setFileMark(int row) const {
    return row >= 0 && std::size_t(row) < setMarks.size() ? setMarks[std::size_t(row)] : QString();
}

void Tparam_view::connectSetButtons() {
    designSize = size();
    guard::connect(ui->saveSetButton, &QPushButton::clicked, this, &Tparam_view::saveSetClicked,
                   &report);
    guard::connect(ui->compareSetButton, &QPushButton::clicked, this,
                   &Tparam_view::compareSetClicked, &report);
    guard::connect(ui->loadSetButton, &QPushButton::clicked, this, &Tparam_view::loadSetClicked,
                   &report);
    showSetButtons();
}

void Tparam_view::showSetButtons() {
    // The rows were built anew: no mark stands any more.
    setMarks.assign(formList.size(), QString());
    for (int i = 0; i < ui->TabControl1->count(); ++i)
        ui->TabControl1->setTabTextColor(i, QColor());
    // The console's own table gets the room its rows need; the controller's set gets the
    // row of set-file buttons below it, each as wide as its caption in the language in use,
    // and the window as wide as the row.
    int right = designSize.width();
    int left = ui->saveSetButton->x();
    for (QPushButton *button : {ui->saveSetButton, ui->compareSetButton, ui->loadSetButton}) {
        button->setVisible(REMOTE_EDIT);
        const int width = std::max(SET_BUTTON_WIDTH, button->sizeHint().width());
        button->setGeometry(left, button->y(), width, button->height());
        right = std::max(right, left + width + ui->saveSetButton->x());
        left += width + SET_BUTTON_GAP;
    }
    if (REMOTE_EDIT)
        resize(right, designSize.height() + SET_ROW_HEIGHT);
    else
        resize(ownTableSize());
}

QString Tparam_view::chooseSetFile(bool save) {
    // Opened from a button's click, never from the link's cycle: its loop holds nothing.
    QFileDialog dialog(this);
    dialog.setObjectName(save ? QStringLiteral("SaveSetDialog") : QStringLiteral("OpenSetDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(
        text("setFileFilter", "Parameter sets (*.txt);;All files (*)").split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (!system_init::DOCPATH.isEmpty())
        dialog.setDirectory(system_init::DOCPATH);
    if (file_dialog::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void Tparam_view::tellSet(const QString &message) {
    QMessageBox::information(this, windowTitle(), message);
}

void Tparam_view::saveSetClicked() {
    const QString path = chooseSetFile(true);
    if (path.isEmpty())
        return;
    // The set as the editor received it, not what is typed and not yet sent. A target that
    // cannot take it (a FIFO, a device, a folder) is named in the operator's words; the save
    // itself refuses it too.
    QString error = safe_file::targetProblem(path, file_words::targetWords());
    if (!error.isEmpty() || !safe_file::saveFile(path, psf::write(shadowList), &error))
        tellSet(
            text("setNotSaved", "The parameter set could not be saved in %1: %2").arg(path, error));
}

params::PARAM_LIST_T Tparam_view::editedValues() const {
    params::PARAM_LIST_T values = shadowList;
    const std::size_t count = std::min(values.size(), formList.size());
    for (std::size_t n = 0; n < count; ++n)
        values[n].VALUE =
            formList[n].CBOX ? formList[n].CMB->currentText() : formList[n].EDT->text();
    return values;
}

void Tparam_view::clearSetMarks() {
    for (std::size_t n = 0; n < formList.size(); ++n)
        if (n < setMarks.size() && !setMarks[n].isEmpty())
            markRow(n, QString());
    for (int i = 0; i < ui->TabControl1->count(); ++i)
        ui->TabControl1->setTabTextColor(i, QColor());
}

void Tparam_view::markRow(std::size_t n, const QString &mark) {
    if (n >= formList.size())
        return;
    setMarks.resize(formList.size());
    setMarks[n] = mark;
    QLabel *label = formList[n].LAB;
    QFont font = label->font();
    font.setBold(!mark.isEmpty());
    label->setFont(font);
    label->setAutoFillBackground(!mark.isEmpty());
    QPalette palette = label->palette();
    if (!mark.isEmpty())
        palette.setColor(QPalette::Window, colors::color(MARK_FILL));
    label->setPalette(palette);
    label->setToolTip(mark.isEmpty() ? label->text()
                                     : QString(label->text() + QLatin1Char('\n') + mark));
    if (mark.isEmpty())
        return;
    for (int i = 0; i < ui->TabControl1->count(); ++i)
        if (ui->TabControl1->tabText(i) == formList[n].SEC)
            ui->TabControl1->setTabTextColor(i, colors::color(MARK_TAB_INK));
}

namespace {

// The file's entries, or none after telling the operator why the file cannot be used.
std::optional<psf::Contents> readSet(const QString &path,
                                     const std::function<void(const QString &)> &tell) {
    QByteArray content;
    QString error;
    if (safe_file::readFile(path, psf::MAX_FILE_BYTES, content, &error, file_words::readWords()) !=
        safe_file::TReadResult::OK) {
        tell(text("setNotRead", "%1 cannot be used: it %2").arg(path, error));
        return std::nullopt;
    }
    psf::Contents contents = psf::parse(content);
    if (!contents.problems.isEmpty()) {
        tell(text("setDamaged", "%1 is no parameter set:").arg(path) + QLatin1Char('\n') +
             contents.problems.mid(0, LISTED_NAMES).join(QLatin1Char('\n')));
        return std::nullopt;
    }
    return contents;
}

} // namespace

bool Tparam_view::compareWithChosenFile(QString &path, psf::Comparison &comparison) {
    path = chooseSetFile(false);
    const auto tell = [this](const QString &message) { tellSet(message); };
    const std::optional<psf::Contents> file = path.isEmpty() ? std::nullopt : readSet(path, tell);
    if (!file)
        return false;
    clearSetMarks();
    comparison = psf::compare(editedValues(), file->records);
    return true;
}

void Tparam_view::compareSetClicked() {
    QString path;
    psf::Comparison comparison;
    if (!compareWithChosenFile(path, comparison))
        return;
    for (const psf::Difference &difference : comparison.differing)
        markRow(std::size_t(difference.index),
                text("setInFile", "In the file: %1").arg(difference.fromFile));
    for (int index : comparison.notInFile)
        markRow(std::size_t(index), text("setNotInFile", "Not in the file"));
    if (comparison.same())
        return tellSet(text("setSame", "The values equal those of %1.").arg(path));
    QString message =
        text("setDiffers", "Values that differ from %2: %1; not in the file: %3. They are marked.")
            .arg(QString::number(comparison.differing.size()), path,
                 QString::number(comparison.notInFile.size()));
    if (!comparison.unknown.isEmpty())
        message += QStringLiteral("\n\n") + text("setUnknown", "Not known to the controller: %1")
                                                .arg(listed(unknownNames(comparison)));
    tellSet(message);
}

void Tparam_view::loadSetClicked() {
    QString path;
    psf::Comparison comparison;
    if (!compareWithChosenFile(path, comparison))
        return;
    for (const psf::Difference &difference : comparison.differing) {
        const std::size_t n = std::size_t(difference.index);
        const form_param_t &row = formList[n];
        // Only the entry's words for its two states matter here, and the shadow has them.
        const QString value = psf::editorValue(shadowList[n], difference.fromFile);
        if (row.CBOX && row.CMB->findText(value) >= 0)
            row.CMB->setCurrentIndex(row.CMB->findText(value));
        else if (row.CBOX)
            row.CMB->setEditText(value);
        else
            row.EDT->setText(value);
        markRow(n, text("setLoaded", "From the file; the editor had: %1").arg(difference.current));
    }
    QString message = text("setLoadedCount", "Values taken from %2: %1. They are marked: check "
                                             "them, then Save sends them.")
                          .arg(QString::number(comparison.differing.size()), path);
    if (!comparison.unknown.isEmpty())
        message +=
            QStringLiteral("\n\n") + text("setNotSent", "Not known to the controller, not sent: %1")
                                         .arg(listed(unknownNames(comparison)));
    tellSet(message);
}
