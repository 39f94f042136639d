#pragma once
// The manual slewing window: four direction buttons in a cross around a speed button. Every
// press and every release of a direction button goes to the session, which sends the set of
// held directions and the chosen speed to the controller. Whatever is held is released when
// the window loses the focus or is hidden: the key-up would go to another window.
#include "frame/guard.h"
#include "frame/signals.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class F_Manual;
}
class QKeyEvent;
class QPushButton;
namespace ctrl_session {
class CtrlSession;
}

class TF_Manual : public QWidget {
    Q_OBJECT
public:
    explicit TF_Manual(ctrl_session::CtrlSession *session, QWidget *parent = nullptr);
    ~TF_Manual() override;

    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter report;
    // The link the directions go to; it keeps the held set.
    ctrl_session::CtrlSession *const session;

    // 1 slow, 2 middle, 3 fast.
    int CURSPEED = 1;
    // Speed names shown on Button3, translated at activation.
    std::array<QString, 3> SPEED_STR;

    void FormCreate();
    void FormActivate();
    void Button3Click();
    // Direction events of the four direction buttons (any mouse button).
    void Button1MouseDown();
    void Button1MouseUp();
    void button2MouseDown();
    void button2MouseUp();
    void button4MouseDown();
    void button4MouseUp();
    void button5MouseDown();
    void button5MouseUp();

    QPushButton *Button1() const;
    QPushButton *Button2() const;
    QPushButton *Button3() const;
    QPushButton *Button4() const;
    QPushButton *Button5() const;

Q_SIGNALS:
    // A direction was pressed (by mouse or key) and went out, or was refused (the reason's
    // outcome): the main window may warn that the mount will ignore it, or why it was refused.
    void directionPressed(int result);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void press(quint16 direction);
    void release(quint16 direction);
    // Arrow keys as the direction buttons, Space as the speed button; true when taken.
    bool keyEvent(QKeyEvent *key);
    std::unique_ptr<Ui::F_Manual> ui;
};
