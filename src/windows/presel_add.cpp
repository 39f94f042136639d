#include "presel_add.h"

TF_presel_add *F_presel_add = nullptr;

TF_presel_add::TF_presel_add(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_presel_add"));
    F_presel_add = this;
}

TF_presel_add::~TF_presel_add() {
    if (F_presel_add == this)
        F_presel_add = nullptr;
}
