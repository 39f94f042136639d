#pragma once
// The manual slewing window. Created once at program start, hidden until it is opened.
#include <QWidget>

class TF_Manual : public QWidget {
    Q_OBJECT
public:
    explicit TF_Manual(QWidget *parent = nullptr);
    ~TF_Manual() override;
};

// The one window of this class, set while it is created at program start.
extern TF_Manual *F_Manual;
