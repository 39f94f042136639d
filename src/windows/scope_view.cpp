#include "scope_view.h"

TFScope *FScope = nullptr;

TFScope::TFScope(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FScope"));
    FScope = this;
}

TFScope::~TFScope() {
    if (FScope == this)
        FScope = nullptr;
}
