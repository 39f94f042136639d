#pragma once
// The manual slewing window: four direction buttons in a cross around a speed button. Every
// press and every release of a direction button sends the set of held directions and the
// chosen speed to the controller (a type-2 message of 20 bytes).
#include "frame/guard.h"
#include "frame/signals.h"
#include "links/ipconnect.h"

#include <QByteArray>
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

class TF_Manual : public QWidget {
    Q_OBJECT
public:
    explicit TF_Manual(QWidget *parent = nullptr);
    ~TF_Manual() override;

    // The controller client, handed over (and replaced) by the main window. A null or
    // disconnected client drops the message; the held set is still kept.
    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter REPORT;
    QPointer<ipconnect::TTCP_Client> CTRL;

    // Held directions (BUP, BDOWN, BLEFT, BRIGHT); SPEED is not used. Kept for the whole run.
    signals_::THWdata DATA;
    // 1 slow, 2 middle, 3 fast.
    int CURSPEED = 1;
    // Speed names shown on Button3, translated at activation.
    std::array<QString, 3> SPEED_STR;
    // The message buffer; its first 20 bytes are sent.
    QByteArray SNDDATA;

    void FormCreate();
    void FormActivate();
    void Button3Click();
    // Direction events of the four direction buttons (any mouse button).
    void Button1MouseDown();
    void Button1MouseUp();
    void Button2MouseDown();
    void Button2MouseUp();
    void Button4MouseDown();
    void Button4MouseUp();
    void Button5MouseDown();
    void Button5MouseUp();

    QPushButton *Button1() const;
    QPushButton *Button2() const;
    QPushButton *Button3() const;
    QPushButton *Button4() const;
    QPushButton *Button5() const;

Q_SIGNALS:
    // A direction was pressed (by mouse or key): the main window may warn that the mount
    // will ignore it.
    void DIRECTION_PRESSED();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void SEND_BUTTONS();
    // Arrow keys as the direction buttons, Space as the speed button; true when taken.
    bool KEY_EVENT(QKeyEvent *key);
    std::unique_ptr<Ui::F_Manual> ui;
};

// The one window of this class, set while it is created at program start.
extern TF_Manual *F_Manual;
