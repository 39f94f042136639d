#pragma once
// The preselect add dialog (modal). Created once at program start, hidden until it is opened.
#include <QDialog>

class TF_presel_add : public QDialog {
    Q_OBJECT
public:
    explicit TF_presel_add(QWidget *parent = nullptr);
    ~TF_presel_add() override;
};

// The one window of this class, set while it is created at program start.
extern TF_presel_add *F_presel_add;
