#include "preselect.h"

TF_preselect *F_preselect = nullptr;

TF_preselect::TF_preselect(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("F_preselect"));
    F_preselect = this;
}

TF_preselect::~TF_preselect() {
    if (F_preselect == this)
        F_preselect = nullptr;
}
