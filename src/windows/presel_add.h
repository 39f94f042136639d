#pragma once
// The preselect add dialog (modal): a name and a position typed or corrected by the operator
// for an entry of the preselect list. It closes with Accepted only for a name that is not
// blank and coordinates that the main window's target fields would read (the same forms and
// ranges); the coordinates are then kept in the console's own forms. A refusal leaves the
// dialog open, says why in the dialog (L_Why, worded by the language file) and turns the refused
// boxes red; each coordinate box is also red while its text cannot be read. The boxes start
// empty with a hint of what goes in them, and keep their texts between uses. A planet's
// name alone (RA and Dec both empty) is taken with the planet's position of the moment, which
// the boxes then show; the list computes it again whenever the entry is sent.
#include "frame/guard.h"
#include <QDateTime>
#include <QDialog>

#include <functional>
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
    guard::TReporter report;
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
    QLabel *lWhy() const; // the reason of the last refusal, empty otherwise

    // The moment a planet's position is computed for (UTC).
    std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;

protected:
    bool event(QEvent *e) override;

private:
    void showWhy(const QString &text);
    void fillPlanetPosition();

    std::unique_ptr<Ui::F_presel_add> ui;
    int designHeight = 0; // pixels
};
