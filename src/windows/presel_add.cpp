#include "presel_add.h"

#include "frame/colors.h"
#include "sky/convert.h"
#include "sky/preselect_list.h"
#include "sky/target_text.h"
#include "ui_presel_add.h"
#include "windows/form_language.h"
#include "windows/form_size.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Red for a text that cannot be taken, the normal colour otherwise.
void readableColour(QLineEdit *box, bool readable) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colors::color(readable ? colors::CL_WINDOW : colors::CL_RED));
    box->setPalette(palette);
}

// A caption as a field's name in a refusal: without its accelerator mark and colon.
QString fieldName(const QLabel *label) {
    QString name = label->text();
    name.remove(u'&');
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

// A refusal in the words of the language file's section "F_presel_add": the field's caption
// and the text typed.
QString refusalText(const target_text::TParsed &parsed, const QString &field, const QString &text) {
    using target_text::Refusal;
    const auto words = [](const char *name, const char *english) {
        return language::GETCAPTION(QStringLiteral("F_presel_add"), QLatin1String(name),
                                    QString::fromUtf8(english));
    };
    switch (parsed.refusal) {
    case Refusal::Empty:
        return words("Empty_msg", "%1 is empty").arg(field);
    case Refusal::BeyondPole:
        return words("Beyond_msg", "%1 \"%2\" lies beyond \u00B190\u00B0")
            .arg(field, text.trimmed());
    case Refusal::Unreadable:
    case Refusal::None:
        break;
    }
    return words("Unreadable_msg", "%1 \"%2\" cannot be read as a position")
        .arg(field, text.trimmed());
}

// Shown while empty: what goes into each box, from the entry named like the box.
void setHint(QLineEdit *box) {
    box->setPlaceholderText(language::GETCAPTION(QStringLiteral("F_presel_add"), box->objectName(),
                                                 box->placeholderText()));
}

} // namespace

TF_presel_add::TF_presel_add(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::F_presel_add>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_presel_add"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // None of these handlers throws.
    guard::connect(ui->Button1, &QPushButton::clicked, this, &TF_presel_add::Button1Click, &report);
    guard::connect(ui->Button2, &QPushButton::clicked, this, &TF_presel_add::Button2Click, &report);
    guard::connect(ui->Object_RA, &QLineEdit::textChanged, this, &TF_presel_add::Object_RAChange,
                   &report);
    guard::connect(ui->Object_Decl, &QLineEdit::textChanged, this,
                   &TF_presel_add::Object_DeclChange, &report);
    guard::connect(
        ui->Object_Name, &QLineEdit::textChanged, this,
        [this] { readableColour(ui->Object_Name, true); }, &report);
    QPalette warning = ui->L_Why->palette();
    warning.setColor(QPalette::WindowText, colors::color(colors::CL_RED));
    ui->L_Why->setPalette(warning);
    designHeight = height();
    size::GET_OBJECTS(this); // the design the main window's scale starts from
}

TF_presel_add::~TF_presel_add() {}

QLabel *TF_presel_add::Label1() const {
    return ui->Label1;
}
QLabel *TF_presel_add::Label2() const {
    return ui->Label2;
}
QLabel *TF_presel_add::Label3() const {
    return ui->Label3;
}
QLineEdit *TF_presel_add::Object_Name() const {
    return ui->Object_Name;
}
QLineEdit *TF_presel_add::Object_RA() const {
    return ui->Object_RA;
}
QLineEdit *TF_presel_add::Object_Decl() const {
    return ui->Object_Decl;
}
QPushButton *TF_presel_add::Button1() const {
    return ui->Button1;
}
QPushButton *TF_presel_add::Button2() const {
    return ui->Button2;
}

QLabel *TF_presel_add::lWhy() const {
    return ui->L_Why;
}

void TF_presel_add::FormActivate() {
    language::SETALL(this);
    for (QLineEdit *box : {ui->Object_Name, ui->Object_RA, ui->Object_Decl})
        setHint(box);
    // Each showing starts without the last refusal; the boxes are coloured for what they hold.
    showWhy(QString());
    readableColour(ui->Object_Name, true);
    Object_RAChange();
    Object_DeclChange();
}

void TF_presel_add::Button1Click() {
    // Read as the main window's target fields read them: an entry that is taken can be sent,
    // so an automatic run never stops on a text typed hours before. The dialog stays open on
    // a refusal, which says why in the dialog and turns the fields it refuses red.
    fillPlanetPosition();
    QStringList why;
    QLineEdit *first = nullptr;
    const auto refuse = [&](QLineEdit *box, const QString &text) {
        readableColour(box, false);
        why << text;
        if (!first)
            first = box;
    };
    if (ui->Object_Name->text().trimmed().isEmpty()) {
        target_text::TParsed empty;
        empty.refusal = target_text::Refusal::Empty;
        refuse(ui->Object_Name, refusalText(empty, fieldName(ui->Label1), QString()));
    }
    const target_text::TParsed ra = target_text::parseRa(ui->Object_RA->text());
    if (!ra.OK)
        refuse(ui->Object_RA, refusalText(ra, fieldName(ui->Label2), ui->Object_RA->text()));
    const target_text::TParsed dec = target_text::parseDec(ui->Object_Decl->text());
    if (!dec.OK)
        refuse(ui->Object_Decl, refusalText(dec, fieldName(ui->Label3), ui->Object_Decl->text()));
    if (first) {
        showWhy(why.join(QLatin1Char('\n')));
        first->setFocus();
        first->selectAll();
        return;
    }
    // Kept in the console's own forms, which the list file and the sending read; a text typed
    // in them stays exactly as typed.
    if (!convert::CHECK_FORMAT(ui->Object_RA->text(), convert::RA_FORMAT))
        ui->Object_RA->setText(convert::trim(target_text::raText(ra.VALUE)));
    if (!convert::CHECK_FORMAT(ui->Object_Decl->text(), convert::DEC_FORMAT))
        ui->Object_Decl->setText(convert::trim(convert::REALTODEG(dec.VALUE)));
    showWhy(QString());
    accept();
}

void TF_presel_add::fillPlanetPosition() {
    const QString name = ui->Object_Name->text();
    if (!preselect_list::isPlanetName(name) || !ui->Object_RA->text().trimmed().isEmpty() ||
        !ui->Object_Decl->text().trimmed().isEmpty())
        return;
    signals_::Tpoint_data point;
    try {
        point = preselect_list::target({name, QString(), QString()}, now());
    } catch (const std::exception &) {
        return; // no elements to compute it from: the empty boxes are refused as usual
    }
    ui->Object_RA->setText(convert::trim(target_text::raText(point.RA)));
    ui->Object_Decl->setText(convert::trim(convert::REALTODEG(point.DE)));
}

void TF_presel_add::showWhy(const QString &text) {
    // The dialog grows to show every reason (one a line, wrapped where long) and is back at its
    // design height without one.
    QLabel *why = ui->L_Why;
    why->setText(text);
    const int needed = text.isEmpty() ? 0 : why->heightForWidth(why->width());
    const int grow = qMax(0, needed - (designHeight - why->y()));
    why->resize(why->width(), designHeight - why->y() + grow);
    resize(width(), designHeight + grow);
}

void TF_presel_add::Button2Click() {
    reject();
}

// An empty box is not red until OK finds it empty: a fresh dialog is not a fault.
void TF_presel_add::Object_RAChange() {
    const QString text = ui->Object_RA->text();
    readableColour(ui->Object_RA, text.trimmed().isEmpty() || target_text::parseRa(text).OK);
}

void TF_presel_add::Object_DeclChange() {
    const QString text = ui->Object_Decl->text();
    readableColour(ui->Object_Decl, text.trimmed().isEmpty() || target_text::parseDec(text).OK);
}

bool TF_presel_add::event(QEvent *e) {
    // A modal dialog's activation is its showing, at the main window's scale: the room for
    // the reasons grows from the scaled height.
    if (e->type() == QEvent::Show && !e->spontaneous()) {
        size::RESIZE_WIN(this);
        designHeight = height();
        FormActivate();
    }
    return QDialog::event(e);
}
