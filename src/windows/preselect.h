#pragma once
// The preselect list. Created once at program start, hidden until it is opened.
#include <QWidget>

class TF_preselect : public QWidget {
    Q_OBJECT
public:
    explicit TF_preselect(QWidget *parent = nullptr);
    ~TF_preselect() override;
};

// The one window of this class, set while it is created at program start.
extern TF_preselect *F_preselect;
