#include "list.h"

TF_list *F_list = nullptr;

TF_list::TF_list(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_list"));
    F_list = this;
}

TF_list::~TF_list() {
    if (F_list == this)
        F_list = nullptr;
}
