#include "presel_add.h"

#include "frame/colors.h"
#include "sky/convert.h"
#include "sky/target_text.h"
#include "ui_presel_add.h"
#include "windows/form_language.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Red while the box's text cannot be read as a position, the normal colour otherwise.
void readableColour(QLineEdit *box, bool readable) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colors::COLOR(readable ? colors::CL_WINDOW : colors::CL_RED));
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

} // namespace

TF_presel_add::TF_presel_add(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::F_presel_add>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_presel_add"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // None of these handlers throws.
    guard::CONNECT(ui->Button1, &QPushButton::clicked, this, &TF_presel_add::Button1Click, &REPORT);
    guard::CONNECT(ui->Button2, &QPushButton::clicked, this, &TF_presel_add::Button2Click, &REPORT);
    guard::CONNECT(ui->Object_RA, &QLineEdit::textChanged, this, &TF_presel_add::Object_RAChange,
                   &REPORT);
    guard::CONNECT(ui->Object_Decl, &QLineEdit::textChanged, this,
                   &TF_presel_add::Object_DeclChange, &REPORT);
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

void TF_presel_add::FormActivate() {
    language::SETALL(this);
}

void TF_presel_add::Button1Click() {
    // Read as the main window's target fields read them: an entry that is taken can be sent,
    // so an automatic run never stops on a text typed hours before. The dialog stays open on
    // a refusal, which names the field.
    if (ui->Object_Name->text().trimmed().isEmpty()) {
        refuse(ui->Object_Name, QStringLiteral("%1 is empty").arg(fieldName(ui->Label1)));
        return;
    }
    const target_text::TParsed ra =
        target_text::PARSE_RA(ui->Object_RA->text(), fieldName(ui->Label2));
    if (!ra.OK) {
        refuse(ui->Object_RA, ra.ERROR);
        return;
    }
    const target_text::TParsed dec =
        target_text::PARSE_DEC(ui->Object_Decl->text(), fieldName(ui->Label3));
    if (!dec.OK) {
        refuse(ui->Object_Decl, dec.ERROR);
        return;
    }
    // Kept in the console's own forms, which the list file and the sending read; a text typed
    // in them stays exactly as typed.
    if (!convert::CHECK_FORMAT(ui->Object_RA->text(), convert::RA_FORMAT))
        ui->Object_RA->setText(convert::TRIM(convert::REALTOHOUR(ra.VALUE)));
    if (!convert::CHECK_FORMAT(ui->Object_Decl->text(), convert::DEC_FORMAT))
        ui->Object_Decl->setText(convert::TRIM(convert::REALTODEG(dec.VALUE)));
    accept();
}

void TF_presel_add::refuse(QLineEdit *field, const QString &why) {
    field->setFocus();
    field->selectAll();
    if (REPORT)
        REPORT(why);
}

void TF_presel_add::Button2Click() {
    reject();
}

void TF_presel_add::Object_RAChange() {
    readableColour(ui->Object_RA, target_text::PARSE_RA(ui->Object_RA->text()).OK);
}

void TF_presel_add::Object_DeclChange() {
    readableColour(ui->Object_Decl, target_text::PARSE_DEC(ui->Object_Decl->text()).OK);
}

bool TF_presel_add::event(QEvent *e) {
    // A modal dialog's activation is its showing.
    if (e->type() == QEvent::Show && !e->spontaneous())
        FormActivate();
    return QDialog::event(e);
}
