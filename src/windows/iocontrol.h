#pragma once
// The IO control panel. Created once at program start, hidden until it is opened.
#include <QWidget>

class TIO_Control : public QWidget {
    Q_OBJECT
public:
    explicit TIO_Control(QWidget *parent = nullptr);
    ~TIO_Control() override;
};

// The one window of this class, set while it is created at program start.
extern TIO_Control *IO_Control;
