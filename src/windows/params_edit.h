#pragma once
// The parameter editor (modal). Created once at program start, hidden until it is opened.
#include <QDialog>

class Tparam_view : public QDialog {
    Q_OBJECT
public:
    explicit Tparam_view(QWidget *parent = nullptr);
    ~Tparam_view() override;
};

// The one window of this class, set while it is created at program start.
extern Tparam_view *param_view;
