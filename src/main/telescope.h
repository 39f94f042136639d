#pragma once
// The main window: shows what the controller session reports and turns the operator's clicks
// into commands on the session. The session owns the links, decodes the messages and ticks
// the program's one 10 ms cycle; the window's handlers (onPositionReport, ONCHANGESUN, ...) only
// show the typed values: the position fields, the state, the object line, the flip indicator,
// sounds. Other windows are reached through its signals and callbacks, wired at program start.
// Its captions, the rescaling of its controls, the menu entries beyond the commands and the
// night view are in telescope_view.cpp.
#include "close_save.h"
#include "console/console_model.h"
#include "frame/guard.h"
#include "frame/params.h"
#include "frame/signals.h"
#include "frame/sound.h"
#include "links/ctrl_session.h"
#include "windows/readout.h"

#include <QByteArray>
#include <QFont>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Ui {
class Main_View;
}
class QLabel;
class QLineEdit;
class QTimer;
class ClientGateway;
struct ClientOrigin;
struct ClientRequest;
struct GatewayResult;

namespace telescope {

extern sound::TSound *PLAYSND; // the three alert sounds

// Background colour of a control from a colour number: the Base role of an edit, the Window
// role of a label (which fills its background). Its text colour follows: black or off-white,
// whichever contrasts more, greyed while the control is disabled.
void setBackground(QWidget *w, quint32 colour);

} // namespace telescope

class TMain_View : public QMainWindow {
    Q_OBJECT
public:
    TMain_View(ctrl_session::CtrlSession *session, console::ConsoleModel *model,
               QWidget *parent = nullptr);
    ~TMain_View() override;

    // The links and their messages (started at the first activation).
    ctrl_session::CtrlSession *const session;
    // The object line, the alerts and their sounds, the observing list's advance.
    console::ConsoleModel *const model;
    // The other windows, as the program start wires them: the object catalogue (the chosen
    // object, none when cancelled), the two parameter editors (true when the values were
    // saved or are to be sent), whether the observing list is open.
    std::function<std::optional<signals_::Tpoint_data>()> chooseObject;
    std::function<bool()> editOwnParams;
    // Opens the journal of commands (File menu): empty when it opened, else the file's path
    // and whether it exists yet.
    std::function<std::optional<std::pair<QString, bool>>()> openJournal;
    std::function<bool(params::PARAM_LIST_T &)> editRemoteParams;
    std::function<bool()> preselectShown;
    // The client gateway it shows (showGateway); none in a window built alone.
    ClientGateway *gateway = nullptr;
    double LSTM = 0; // local sidereal time, arcseconds of angle, 0 <= LSTM < 1296000
    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter report;
    // Asked when the automatic save on close fails, with the parameter file that could not be
    // written and why: a message box with Retry, Close without saving and Cancel.
    telescope::TAskSaveFailed askSaveFailed;

    bool SETUP_DONE = false;
    std::array<QString, 11> VIEW_STATUS; // text per controller state 0..10
    QString HORIZON_MSG;
    QString SUN_MSG;
    QString FLIP_PASSED_MSG;
    QString RANGE_MSG;
    QString notConnectedMsg;    // state field while the controller link is down
    QString notRespondingMsg;   // state field and refusal while the controller is silent
    QString noControllerMsg;    // the search probed every address without an answer
    QString uncertainMsg;       // a command went into a connection that was then lost
    QString cancelScanMsg;      // the search's menu entry while it runs
    QString refusedMsg;         // object line of a refused go-to, %1 the reason
    QString parkedHintMsg;      // a command given to a parked mount
    QString emergencyHintMsg;   // a command given to a mount in emergency stop
    QString gotoFromMsg;        // object line of a client's go-to, %1 its address, %2 protocol
    QString syncFromMsg;        // object line of a client's sync, the same way
    QString journalEmptyMsg;    // the journal has no file yet
    QString journalNoViewerMsg; // nothing opens the journal, %1 its path

    // Form events.
    void FormCreate();
    void FormActivate();
    void FormResize();

    // The periodic cycle (10 ms) and the end of a timed alert.
    void siderialTimer();
    void Timer1Timer();
    void SETLANGUAGE();

    // Controller link: adapters of the session's signals.
    void ONSTATEMESSAGE(int MSG);
    void onPositionReport(const ctrl_protocol::TPosition &POS);
    void onAlertRcv(const ctrl_protocol::TAlert &ALERT);
    void ONCTRLDISC();
    void onCtrlConn();
    void onNotResponding();
    // The link's state from the session: ONCTRLDISC, onCtrlConn, onNotResponding, or linkOn
    // for a silent controller that speaks again.
    void onLinkChanged(ctrl_session::LinkState state, ctrl_session::LinkState previous);
    void linkOn(); // the link indicator, at every receive event of either link
    void onScanAnswer(const QString &HOST, quint16 PORT);
    // A planetarium's go-to (in the controller's equinox), handed to the client gateway as
    // one from an unnamed planetarium client: the gateway decides, the window shows.
    void ONSTELLARIUMRCV(double RA, double DE);

    // The client gateway whose requests this window shows (main_clients.cpp): the target
    // fields and the object line of a client's go-to or sync, the refusal of one, and the
    // observing list's candidates.
    void showGateway(ClientGateway *gateway);
    void onClientGoTo(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void onClientSync(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void onClientPoint(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void onClientRequest(const ClientOrigin &origin, const ClientRequest &request,
                         const GatewayResult &result);

    // Window messages 1035 and 1052.
    void ONCHAGENEXT(const signals_::Tpoint_data &POINT);
    void ONEMERGENCY(qint64 PARAM);
    // Ctrl+Space from any console window.
    void emergencyStopKey();
    // The Telescope menu's release of a stop, given or reported (enabled only then).
    void emergencyRelease1Click();
    // A direction given in the manual window, and what became of it.
    void onManualCommand(int result);

    // What the console model says: the object line with its colour, the position fields'
    // colour and state.
    void showObjectLine();
    void showPositionState();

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
    // Starts the search for the controller, or cancels the one under way.
    void Scan1Click();
    void Exit1Click();
    void journal1Click();
    void nightView1Click();
    void GoTo_RAChange();
    void GoTo_DecChange();

    // A position report is waiting for the next refresh of the fields (at most DISPLAY_MS).
    bool displayPending() const { return positionDue; }
    void showPosition();
    void showSidereal();

    // Controls (named as in the form).
    QLabel *L_Object() const;
    Readout *Control_Status() const;
    Readout *LocalMainSiderialTime() const;
    Readout *tele_RA() const;
    Readout *tele_dec() const;
    QLineEdit *GoTo_RA() const;
    QLineEdit *GoTo_Dec() const;
    QLabel *conn_led_on() const;
    QLabel *data_led_on() const;
    QLabel *Version() const;

Q_SIGNALS:
    // The window asks for another window.
    void manualRequested();
    void scopeRequested();
    void preselectRequested();
    void ioPanelRequested();
    // Every activation; first is true for the one that built the links (the other windows
    // are placed then).
    void activated(bool first);
    // The window has closed (saved first with Auto_save): the console ends.
    void closed();
    // The console's own parameters were saved in the editor: the servers follow them.
    void serversChanged();
    // A planetarium position for the observing list while it is open.
    void pointForPreselect(const signals_::Tpoint_data &point);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectHandlers();
    // The menu entries beyond the commands: the windows of the File menu, Exit, the night view;
    // entries without an action are hidden.
    void menuEntries();
    // Shows the night view or the day view, with the menu entry's check mark.
    void setNightView(bool NIGHT);
    // The model's texts from this window's (translated) ones.
    void modelTexts();
    // The search's menu entry: its own caption, or Cancel while a search runs.
    void scanEntry();
    // What became of a command: a refusal is said in the object line; with HINT, a command
    // that went out to a mount that will ignore it is said too.
    void sent(ctrl_session::TSendResult RESULT, bool HINT = false);
    void showStale(bool STALE);
    void setupKeys();
    bool readTarget(double &RA, double &DE);
    // Sends the target fields' target; UNNAMED: it was typed, the object line loses the name.
    void goToTarget(bool UNNAMED);
    void markTarget(bool REFUSED);
    void setTarget(double RA, double DE);
    // Cycle steps 4 and 5 and the type-4 receive path: the parameter exchange.
    void remoteParamEdit();

    std::unique_ptr<Ui::Main_View> ui;
    bool REM_PARAMS_RECEIVED = false; // the controller's set has arrived, the editor is due
    QTimer *displayTimer = nullptr;
    ctrl_protocol::TPosition shownPosition; // the last report, shown at the next refresh
    bool positionDue = false;
    qint64 positionShownMs = -1; // the session's time of the last refresh of the fields
    double shownLstm = -1;       // the sidereal time on show
    bool staleShown = false;     // the position fields show the last known position, greyed
    bool targetMarked = false;   // the target fields hold a refused target
    bool targetTyped = false;    // the operator typed into the target fields since the last go-to
    QString scanCaption;         // the search entry's caption as the language file gives it
    // The menu bar as designed, which Window_Scale grows from: its font and height, pixels.
    QFont menuFont;
    int menuHeight = 0;
    // Window_Scale: the menu bar's and the Version label's fonts follow the controls'.
    void scaleMenuBar();
    void placeVersion();
};
