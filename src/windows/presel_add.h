#pragma once
// The preselect add dialog (modal): a name and a position typed or corrected by the operator
// for an entry of the preselect list. It closes with Accepted only for a name that is not
// empty and coordinates that fit their masks; each coordinate box turns red while its text
// does not. The boxes keep their texts between uses.
#include "frame/guard.h"
#include <QDialog>

#include <memory>

namespace Ui {
class F_presel_add;
}
class QLabel;
class QLineEdit;
class QPushButton;

class TF_presel_add : public QDialog {
    Q_OBJECT
public:
    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter REPORT;
    explicit TF_presel_add(QWidget *parent = nullptr);
    ~TF_presel_add() override;

    void FormActivate();
    void Button1Click(); // confirm
    void Button2Click(); // cancel
    void Object_RAChange();
    void Object_DeclChange();

    QLabel *Label1() const;
    QLabel *Label2() const;
    QLabel *Label3() const;
    QLineEdit *Object_Name() const;
    QLineEdit *Object_RA() const;
    QLineEdit *Object_Decl() const;
    QPushButton *Button1() const;
    QPushButton *Button2() const;

protected:
    bool event(QEvent *e) override;

private:
    std::unique_ptr<Ui::F_presel_add> ui;
};
