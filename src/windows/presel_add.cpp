#include "presel_add.h"

#include "frame/colors.h"
#include "sky/convert.h"
#include "ui_presel_add.h"
#include "windows/form_language.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Red while TEXT does not fit MASK, the normal colour of a text box otherwise.
void MASK_COLOUR(QLineEdit *box, const QString &mask) {
    const bool fits = convert::CHECK_FORMAT(box->text(), mask);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colors::COLOR(fits ? colors::CL_WINDOW : colors::CL_RED));
    box->setPalette(palette);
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
    if (ui->Object_Name->text().isEmpty() ||
        !convert::CHECK_FORMAT(ui->Object_RA->text(), convert::RA_FORMAT) ||
        !convert::CHECK_FORMAT(ui->Object_Decl->text(), convert::DEC_FORMAT))
        return; // the dialog stays open
    accept();
}

void TF_presel_add::Button2Click() {
    reject();
}

void TF_presel_add::Object_RAChange() {
    MASK_COLOUR(ui->Object_RA, convert::RA_FORMAT);
}

void TF_presel_add::Object_DeclChange() {
    MASK_COLOUR(ui->Object_Decl, convert::DEC_FORMAT);
}

bool TF_presel_add::event(QEvent *e) {
    // A modal dialog's activation is its showing.
    if (e->type() == QEvent::Show && !e->spontaneous())
        FormActivate();
    return QDialog::event(e);
}
