#pragma once
// The object catalogue (modal). Created once at program start, hidden until it is opened.
#include <QDialog>

class TF_list : public QDialog {
    Q_OBJECT
public:
    explicit TF_list(QWidget *parent = nullptr);
    ~TF_list() override;
};

// The one window of this class, set while it is created at program start.
extern TF_list *F_list;
