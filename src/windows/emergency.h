#pragma once
// The emergency window. Created once at program start, hidden until it is opened.
#include <QWidget>

class TF_Emergency : public QWidget {
    Q_OBJECT
public:
    explicit TF_Emergency(QWidget *parent = nullptr);
    ~TF_Emergency() override;
};

// The one window of this class, set while it is created at program start.
extern TF_Emergency *F_Emergency;
