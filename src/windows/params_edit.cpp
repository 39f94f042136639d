#include "params_edit.h"

Tparam_view *param_view = nullptr;

Tparam_view::Tparam_view(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("param_view"));
    param_view = this;
}

Tparam_view::~Tparam_view() {
    if (param_view == this)
        param_view = nullptr;
}
