#pragma once
// The main window: owner of the controller link, the planetarium server and the network
// scanner. Its 10 ms timer is the program's only periodic driver (link upkeep, preselect
// auto-advance, sidereal time, the parameter editor and sender); the controller's reports
// arrive in ONCTRLRCV; its buttons and menu entries send the mount commands; the controller's
// alerts change the object line, the position fields, the flip indicator and play sounds.
#include "frame/signals.h"
#include "frame/sound.h"
#include "links/ipconnect.h"
#include "links/scan.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

namespace Ui {
class Main_View;
}
class QLabel;
class QLineEdit;
class QTimer;
class QTcpSocket;

// Module state of the main window (shared with the scan, the preselect list and the later
// parameter exchange).
namespace telescope {

extern sound::TSound *PLAYSND;         // the three alert sounds
extern bool WARNING;                   // a timed alert text is on show
extern QString PREV_LOC;               // object line saved by a timed alert or a scan
extern QString SUN_OBJ;                // object line saved by the sun alert / last preselect name
extern int PRESELECT_TIME;             // ticks counted towards the preselect auto-advance
extern bool ENABLE_NEXT;               // a new lock on target: the auto-advance may count
extern signals_::Tpoint_data GOTO_POS; // last target position reported by the controller
extern int LAST_MSG;                   // value byte of the last target-state report
extern bool DOSCAN;                    // a scan is requested and not yet answered
extern bool SCANFIRST;                 // the next probe starts a new scan
extern QString OBJ_SAVE;               // object line saved before a parameter transfer

// Resets the module state to its values at program start (tests).
void RESET_STATE();

} // namespace telescope

class TMain_View : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain_View(QWidget *parent = nullptr);
    ~TMain_View() override;

    // Links (created at the first activation).
    QPointer<ipconnect::TTCP_Client> CTRL;  // the controller link
    QPointer<ipconnect::TTCP_SERVER> STELL; // the planetarium server, absent when TCP_Server is off
    std::unique_ptr<ipconnect::TTCP_Scan> SCAN;
    double LSTM = 0; // local sidereal time, arcseconds of angle, 0 <= LSTM < 1296000

    bool SETUP_DONE = false;
    std::array<QString, 11> VIEW_STATUS; // text per controller state 0..10
    QString HORIZON_MSG;
    QString SUN_MSG;
    QString FLIP_PASSED_MSG;
    QString RANGE_MSG;

    // Form events.
    void FormCreate();
    void FormActivate();
    void FormResize();

    // The periodic cycle (10 ms) and the end of a timed alert.
    void siderialTimer();
    void Timer1Timer();
    void SETLANGUAGE();

    // Controller link.
    void ONSTATEMESSAGE(int MSG);
    void ONCTRLRCV(const QByteArray &MESSAGE);
    void ONCTRLDISC();
    void LINK_ON(); // the link indicator, at every receive event of either link
    void ONSTELLARIUMRCV(QTcpSocket *ASOCKET, const QByteArray &MESSAGE);

    // Window messages 1035 and 1052.
    void ONCHAGENEXT(const signals_::Tpoint_data &POINT);
    void ONEMERGENCY(qint64 PARAM);

    // Alerts.
    void ONDESTINMESSAGE();
    void ONRANGESTOP();
    void ONFLIPCHANGE(int VALUE);
    void ONCHANGESUN(int VALUE);
    void ONCHANGETARGET(int VALUE);
    void ONGOTOMESSAGE(const signals_::Tpoint_data &POINT);

    // Commands.
    void B_GoToClick();
    void B_TrackClick();
    void B_StopClick();
    void Park1Click();
    void UnPark1Click();
    void B_FlipClick();
    void B_UnFlipClick();
    void Calibrate1Click();
    void Calibrate3Click();
    void B_ManualClick();
    void B_HardwareClick();
    void B_ObjectClick();
    void B_PreselectClick();
    void IOControl1Click();
    void Parameters1Click();
    void Parameters2Click();
    void Scan1Click();
    void GoTo_RAChange();
    void GoTo_DecChange();

    // Replaces the controller client by a new one for TCP_Remote_Host and TCP_Remote_Port
    // (the old one is disconnected and released) and hands it to the manual window and the IO
    // panel.
    void NEW_CTRL();
    // Closes the planetarium server, and opens a new one on TCP_Server_Port when TCP_Server is
    // on (none for a port number outside 0..65535).
    void NEW_STELL();

    // Controls (named as in the form).
    QLabel *L_Object() const;
    QLineEdit *Control_Status() const;
    QLineEdit *LocalMainSiderialTime() const;
    QLineEdit *tele_RA() const;
    QLineEdit *tele_dec() const;
    QLineEdit *GoTo_RA() const;
    QLineEdit *GoTo_Dec() const;
    QLabel *conn_led_on() const;
    QLabel *data_led_on() const;
    QLabel *Version() const;
    QTimer *siderial() const { return siderialTmr; }
    QTimer *Timer1() const { return timer1; }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CONNECT_HANDLERS();
    void TIMED_WARNING(const QString &TEXT, bool SOUND);
    void SEND(const QByteArray &MESSAGE);
    void SET_TARGET(double RA, double DE);
    // Cycle steps 4 and 5 and the type-4 receive path: the parameter exchange.
    void REMOTE_PARAM_EDIT();
    void PARAM_SENDER_STEP();
    void ONPARAMPACKET(const QByteArray &MESSAGE);

    std::unique_ptr<Ui::Main_View> ui;
    QTimer *siderialTmr = nullptr;
    QTimer *timer1 = nullptr;
};

// The main window, set while it is created at program start.
extern TMain_View *Main_View;
