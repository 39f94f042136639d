#include "emergency.h"

TF_Emergency *F_Emergency = nullptr;

TF_Emergency::TF_Emergency(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("F_Emergency"));
    F_Emergency = this;
}

TF_Emergency::~TF_Emergency() {
    if (F_Emergency == this)
        F_Emergency = nullptr;
}
