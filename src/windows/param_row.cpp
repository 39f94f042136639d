/*
 * Builds and runs one editable row for a single console parameter. The constructor makes the label
 * and the reset button before build(), because build() ends in setValue(), whose onChanged()
 * already uses them. The parameter's kind decides which one of the typed control pointers is set,
 * and the other methods branch on these pointers instead of on the kind. Edits, resets and the
 * choosers end in onChanged(), which compares value() with the default, updates the row and emits
 * changed(). Tparam_view asks problem() before it commits its own rows and stays open while the
 * answer is not empty.
 */
#include "param_row.h"

#include "frame/language.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "links/allow_list.h"
#include "windows/file_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

using param_table::Kind;

namespace {

// The language file's section of the rows' labels ("Name=label", "Name_Note=explanation").
const QString LABELS = QStringLiteral("param_labels");
const QString EDITOR = QStringLiteral("param_view");

// A colour number 0x00BBGGRR and the colour it stands for.
QColor toColour(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The inverse of toColour: red goes in the low byte, so red 255, green 160, blue 0 gives
// 0x0000A0FF and the text "$0000A0FF". The padding to eight digits keeps the leading zeros.
QString toValue(const QColor &colour) {
    const quint32 bgr =
        quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

// An empty list of allowed words still gives one empty entry, as split keeps empty parts.
QStringList words(const param_table::ParamSpec &spec) {
    return spec.allowed.split(u';');
}

} // namespace

ParamRow::ParamRow(const param_table::ParamSpec &spec, const QString &value, QWidget *area)
    : QObject(area), spec_(spec), defaultValue_(param_table::defaultOf(spec)) {
    label_ = new QLabel(language::GETCAPTION(LABELS, spec.name, spec.name), area);
    label_->setToolTip(spec.name);
    QString note = language::GETCAPTION(LABELS, spec.name + QStringLiteral("_Note"), {});
    // The LX200 server's row names where serial-only apps find its pseudo-terminal.
    if (spec.name == QLatin1String("LX200_Server") && note.contains(QLatin1String("%1")))
        note = note.arg(settings::lx200TerminalLink());
    note_ = new QLabel(note, area);
    // A little smaller than the label, in the normal text colour: read at night, not guessed.
    QFont small = note_->font();
    // 9 points become 8.1. The lower limit also covers a font sized in pixels, whose point size Qt
    // reports as -1.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.9));
    note_->setFont(small);
    unit_ = new QLabel(
        spec.unit.isEmpty()
            ? QString()
            : language::GETCAPTION(EDITOR, QStringLiteral("Unit_") + spec.unit, spec.unit),
        area);
    unit_->setIndent(4);
    reset_ = new QToolButton(area);
    reset_->setText(QStringLiteral("\u21BA"));
    reset_->setToolTip(language::GETCAPTION(EDITOR, QStringLiteral("Reset_Default"),
                                            QStringLiteral("Reset to default")));
    connect(reset_, &QToolButton::clicked, this, &ParamRow::resetToDefault);
    build(value, area);
    onChanged();
}

// The widgets are children of the scroll area, not of this row, so deleting the row alone would
// leave them on the page. input_ is the same object as the typed control pointer, which therefore
// must not be deleted as well; browse_ may be null.
ParamRow::~ParamRow() {
    for (QWidget *w :
         std::initializer_list<QWidget *>{label_, note_, unit_, reset_, input_, browse_})
        delete w;
}

void ParamRow::build(const QString &value, QWidget *area) {
    switch (spec_.kind) {
    case Kind::Switch:
        check_ = new QCheckBox(area);
        input_ = check_;
        connect(check_, &QCheckBox::toggled, this, &ParamRow::onChanged);
        break;
    case Kind::Choice:
        choice_ = new QComboBox(area);
        // Shown in the operator's language, stored as the file has them.
        for (const QString &word : words(spec_))
            choice_->addItem(language::GETCAPTION(EDITOR, QStringLiteral("Value_") + word, word),
                             word);
        input_ = choice_;
        // Connected after the items are added, since the first item added to an empty box changes
        // the current index and would call onChanged() too early.
        connect(choice_, &QComboBox::currentIndexChanged, this, &ParamRow::onChanged);
        break;
    case Kind::Port:
    case Kind::Number:
        buildNumber(value, area);
        break;
    case Kind::Colour:
        buildColour(value, area);
        break;
    case Kind::File:
    case Kind::Text:
    case Kind::Angle:
        buildFile(value, area);
        break;
    }
    // The value is set here for all kinds, once the control exists; the builders only make and
    // connect it.
    setValue(value);
}

void ParamRow::buildNumber(const QString &value, QWidget *area) {
    Q_UNUSED(value);
    if (spec_.decimals > 0 || spec_.storedPerShown > 1) {
        // A value stored in a smaller unit is shown with the digits that unit gives.
        const double per = spec_.storedPerShown;
        real_ = new QDoubleSpinBox(area);
        // With 10 stored units per shown one, log10 gives 1 more digit: a stored 25 is shown as
        // 2.5 and steps by 0.1. The digits are set before the range because the spin box rounds
        // its limits to the digits it has at that moment.
        real_->setDecimals(spec_.decimals + int(std::ceil(std::log10(per))));
        real_->setRange(spec_.minimum / per, spec_.maximum / per);
        real_->setSingleStep(spec_.storedPerShown > 1 ? 1.0 / per : 1.0);
        input_ = real_;
        connect(real_, &QDoubleSpinBox::valueChanged, this, &ParamRow::onChanged);
        return;
    }
    whole_ = new QSpinBox(area);
    whole_->setRange(int(spec_.minimum), int(spec_.maximum));
    input_ = whole_;
    connect(whole_, &QSpinBox::valueChanged, this, &ParamRow::onChanged);
}

void ParamRow::buildColour(const QString &value, QWidget *area) {
    Q_UNUSED(value);
    // The swatch shows the colour itself; the stored "$00BBGGRR" is only its tooltip.
    colour_ = new QLabel(area);
    // A label does not paint its own background by default; without this the Window colour set in
    // showColour() would not appear.
    colour_->setAutoFillBackground(true);
    colour_->setFrameShape(QFrame::Box);
    input_ = colour_;
    browse_ = new QToolButton(area);
    browse_->setText(QStringLiteral("\u2026"));
    browse_->setToolTip(language::GETCAPTION(EDITOR, QStringLiteral("Choose_Colour"),
                                             QStringLiteral("Choose a colour")));
    connect(browse_, &QToolButton::clicked, this, &ParamRow::chooseColour);
}

void ParamRow::buildFile(const QString &value, QWidget *area) {
    Q_UNUSED(value);
    text_ = new QLineEdit(area);
    input_ = text_;
    connect(text_, &QLineEdit::textChanged, this, &ParamRow::onChanged);
    // A value the console cannot use is marked as it is typed, and says why.
    if (spec_.kind == Kind::Angle || allow_list::isAllowList(spec_.name))
        connect(text_, &QLineEdit::textChanged, this, &ParamRow::markUnusable);
    if (spec_.kind != Kind::File)
        return;
    browse_ = new QToolButton(area);
    browse_->setText(QStringLiteral("\u2026"));
    browse_->setToolTip(language::GETCAPTION(EDITOR, QStringLiteral("Choose_File"),
                                             QStringLiteral("Choose a file")));
    connect(browse_, &QToolButton::clicked, this, &ParamRow::chooseFile);
}

void ParamRow::setValue(const QString &value) {
    if (check_) {
        // The first allowed word means on, and any other text unchecks the box. With "Yes;No", a
        // stored "yes" checks it and value() then gives "Yes".
        check_->setChecked(value.compare(words(spec_).value(0), Qt::CaseInsensitive) == 0);
    } else if (choice_) {
        // The index in the word list is also the index in the box, as build() added the words in
        // this order. A value that matches no word leaves the selection as it was.
        const QStringList items = words(spec_);
        for (int i = 0; i < int(items.size()); ++i)
            if (items[i].compare(value, Qt::CaseInsensitive) == 0)
                choice_->setCurrentIndex(i);
    } else if (whole_ || real_) {
        // Text that numberOf cannot read leaves the spin box at the number it already shows.
        double number = 0;
        if (param_table::numberOf(spec_, value, number))
            whole_ ? whole_->setValue(int(number)) : real_->setValue(number / spec_.storedPerShown);
    } else if (colour_) {
        colourValue_ = value;
        showColour();
    } else if (text_) {
        text_->setText(value);
    }
    // Needed although the controls send signals: they send none when the new value equals the old
    // one, and the swatch has none at all. One call can therefore emit changed() more than once.
    onChanged();
}

QString ParamRow::value() const {
    if (check_)
        return words(spec_).value(check_->isChecked() ? 0 : 1);
    if (choice_)
        return choice_->currentData().toString();
    if (whole_)
        return QString::number(whole_->value());
    // Rounding removes the binary error of the multiplication, so 2.5 shown at 10 units per shown
    // one is written as the whole number 25.
    if (real_ && spec_.storedPerShown > 1)
        return QString::number(qRound64(real_->value() * spec_.storedPerShown));
    if (real_)
        return QString::number(real_->value());
    if (colour_)
        return colourValue_;
    return text_ ? text_->text() : QString();
}

bool ParamRow::isDefault() const {
    const QString now = value();
    // Switches and choices in any letter case, numbers by their value.
    if (check_ || choice_)
        return now.compare(defaultValue_, Qt::CaseInsensitive) == 0;
    // Comparing by number lets "5" and "5.0" count as the same. If either text is unreadable, the
    // comparison falls through to the exact text below, which also serves colours, paths and
    // angles.
    double a = 0, b = 0;
    if ((whole_ || real_) && param_table::numberOf(spec_, now, a) &&
        param_table::numberOf(spec_, defaultValue_, b))
        return a == b;
    return now == defaultValue_;
}

void ParamRow::resetToDefault() {
    setValue(defaultValue_);
}

void ParamRow::chooseColour() {
    int bgr = 0;
    params::toIparam(colourValue_, bgr);
    const QColor chosen =
        QColorDialog::getColor(toColour(quint32(bgr)), colour_->window(), label_->text());
    // A cancelled dialog returns an invalid colour; the stored text then stays exactly as it was.
    if (!chosen.isValid())
        return;
    colourValue_ = toValue(chosen);
    showColour();
    // The swatch is a plain label without a change signal, so the row has to be updated by hand
    // here.
    onChanged();
}

void ParamRow::showColour() {
    int bgr = 0;
    const bool ok = params::toIparam(colourValue_, bgr);
    colour_->setToolTip(colourValue_);
    QPalette palette = colour_->palette();
    // Text that is no colour number gives the swatch the page's own background, while the tooltip
    // still shows that text.
    palette.setColor(QPalette::Window,
                     ok ? toColour(quint32(bgr))
                        : colour_->parentWidget()->palette().color(QPalette::Window));
    colour_->setPalette(palette);
}

QString ParamRow::problem() const {
    // This branch reads text_ directly, so a parameter named as an allow list must be of a kind
    // that buildFile() serves.
    if (allow_list::isAllowList(spec_.name)) {
        const QString stray = allow_list::strayEntry(text_->text());
        if (stray.isEmpty())
            return QString();
        return language::GETCAPTION(EDITOR, QStringLiteral("Client_Refused"),
                                    QStringLiteral("\"%1\" is no address or network (as "
                                                   "192.168.1.33 or 192.168.1.0/24)"))
            .arg(stray);
    }
    // The kind is tested first, so text_ is not touched for rows that have no edit box.
    if (spec_.kind != Kind::Angle || param_table::usable(spec_, text_->text()))
        return QString();
    return language::GETCAPTION(EDITOR, QStringLiteral("Angle_Refused"),
                                QStringLiteral("Not an angle the console can use: degrees as "
                                               "35.68 or as 35d40'48\", within the range"));
}

void ParamRow::markUnusable() {
    // A site angle the console cannot read, or an allowed client that would admit nobody, is
    // marked at once and says why; it is never taken in silence.
    const QString why = problem();
    // Starting from the parent's palette, not the field's own, clears an earlier mark as soon as
    // the text becomes usable.
    QPalette palette = text_->parentWidget()->palette();
    if (!why.isEmpty())
        palette.setColor(QPalette::Base, QColor(255, 160, 160));
    text_->setPalette(palette);
    text_->setToolTip(why);
}

void ParamRow::chooseFile() {
    // The dialog opens in the folder of the present path, for example "/a" for "/a/b.txt"; with an
    // empty field the choice of folder is left to Qt.
    const QString start = text_->text().isEmpty() ? QString() : QFileInfo(text_->text()).path();
    QFileDialog dialog(text_->window(), label_->text(), start);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (file_dialog::run(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        text_->setText(dialog.selectedFiles().constFirst());
}

void ParamRow::onChanged() {
    const bool changedFromDefault = !isDefault();
    QFont font = label_->font();
    font.setBold(changedFromDefault);
    label_->setFont(font);
    // visible_ keeps the button hidden when a value changes in a row that is not on show, as
    // during construction, where visible_ is still false.
    reset_->setVisible(visible_ && changedFromDefault);
    Q_EMIT changed();
}

// Works in unscaled pixels. Tparam_view::applyScale() enlarges the resulting geometry afterwards,
// so placing a row again later would undo the scaling.
void ParamRow::place(int left, int top) {
    int x = left;
    label_->setGeometry(x, top, LABEL_WIDTH, LINE_HEIGHT);
    x += LABEL_WIDTH;
    // The chooser takes its room from the input: 150 - 24 leaves 126 pixels, so the unit and the
    // reset button line up in rows with and without one.
    const int browse = browse_ ? RESET_WIDTH : 0;
    input_->setGeometry(x, top, INPUT_WIDTH - browse, LINE_HEIGHT);
    if (browse_)
        browse_->setGeometry(x + INPUT_WIDTH - browse, top, browse, LINE_HEIGHT);
    x += INPUT_WIDTH;
    unit_->setGeometry(x, top, UNIT_WIDTH, LINE_HEIGHT);
    reset_->setGeometry(x + UNIT_WIDTH, top, RESET_WIDTH, LINE_HEIGHT);
    note_->setGeometry(left + 8, top + LINE_HEIGHT, LABEL_WIDTH + INPUT_WIDTH + UNIT_WIDTH,
                       PITCH - LINE_HEIGHT - 4);
}

void ParamRow::setVisible(bool visible) {
    // Remembered for onChanged(), which decides about the reset button again after later edits.
    visible_ = visible;
    for (QWidget *w : std::initializer_list<QWidget *>{label_, note_, unit_, input_, browse_})
        if (w)
            w->setVisible(visible);
    // Kept out of the loop above because a shown row whose value is the default must not show this
    // button.
    reset_->setVisible(visible && !isDefault());
}
