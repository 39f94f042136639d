#pragma once
// The telescope orientation view. Created once at program start, hidden until it is opened.
#include <QWidget>

class TFScope : public QWidget {
    Q_OBJECT
public:
    explicit TFScope(QWidget *parent = nullptr);
    ~TFScope() override;
};

// The one window of this class, set while it is created at program start.
extern TFScope *FScope;
