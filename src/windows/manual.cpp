#include "manual.h"

TF_Manual *F_Manual = nullptr;

TF_Manual::TF_Manual(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("F_Manual"));
    F_Manual = this;
}

TF_Manual::~TF_Manual() {
    if (F_Manual == this)
        F_Manual = nullptr;
}
