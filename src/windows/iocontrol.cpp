#include "iocontrol.h"

TIO_Control *IO_Control = nullptr;

TIO_Control::TIO_Control(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IO_Control"));
    IO_Control = this;
}

TIO_Control::~TIO_Control() {
    if (IO_Control == this)
        IO_Control = nullptr;
}
