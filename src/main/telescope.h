#pragma once
// The main window: shows what the controller session reports and turns the operator's clicks
// into commands on the session. The session owns the links, decodes the messages and ticks
// the program's one 10 ms cycle; the window's handlers (onPositionReport, ONSTATEMESSAGE, ...)
// only show the typed values: the position fields, the state, the object line, the flip
// indicator, sounds. Other windows are reached through its signals and the callbacks the
// program start wires (wire). Its parts: the commands and the target fields (MainCommands),
// the look (MainLook), the controller link's readouts (LinkDisplay), the search and the
// parameter exchange (LinkTools), the served clients' requests (ClientDisplay), its words
// (MainTexts).
#include "close_save.h"
#include "console/console_model.h"
#include "frame/guard.h"
#include "frame/params.h"
#include "frame/signals.h"
#include "frame/sound.h"
#include "links/ctrl_session.h"
#include "main_look.h"
#include "main_texts.h"
#include "windows/readout.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Ui {
class Main_View;
}
class QLabel;
class QLineEdit;
class ClientGateway;
class ClientDisplay;
class MainCommands;
class LinkDisplay;
class LinkTools;

class TMain_View : public QMainWindow {
    Q_OBJECT
public:
    // What the program start gives the window: the other windows it opens and how it reports.
    struct Wiring {
        // The object catalogue: the chosen object, none when cancelled.
        std::function<std::optional<signals_::Tpoint_data>()> chooseObject;
        // The two parameter editors: true when the values were saved or are to be sent.
        std::function<bool()> editOwnParams;
        std::function<bool(params::PARAM_LIST_T &)> editRemoteParams;
        // Opens the journal of commands (File menu): empty when it opened, else the file's
        // path and whether it exists yet.
        std::function<std::optional<std::pair<QString, bool>>()> openJournal;
        // Receives the text of an exception that left one of this window's handlers, and the
        // target fields' refusals (empty: the log).
        guard::TReporter report;
        // Asked when the automatic save on close fails, with the parameter file that could not
        // be written and why (empty: the window stays open).
        telescope::TAskSaveFailed askSaveFailed;
    };

    // The session (its links are started at the first activation) and the console model (the
    // object line, the alerts and their sounds, the observing list's advance) outlive the
    // window; gateway (may be null) is the client gateway whose requests it shows.
    TMain_View(ctrl_session::CtrlSession *session, console::ConsoleModel *model,
               ClientGateway *gateway, QWidget *parent = nullptr);
    ~TMain_View() override;

    // Replaces what the program start gives (all of it, at once).
    void wire(const Wiring &wiring);
    const Wiring &wiring() const { return wiring_; }

    ctrl_session::CtrlSession *session() const { return session_; }
    console::ConsoleModel *model() const { return model_; }
    // Local sidereal time, arcseconds of angle, 0 <= lstm < 1296000.
    double lstm() const { return LSTM; }
    bool setupDone() const { return SETUP_DONE; }
    const MainTexts &texts() const { return texts_; }
    // The three alert sounds (built by FormCreate).
    sound::TSound *alertSounds() const { return PLAYSND; }

    // Form events.
    void FormCreate();
    void FormActivate();
    void FormResize();

    // The periodic cycle (10 ms) and the language file's texts.
    void siderialTimer();
    void SETLANGUAGE();

    // Controller link: adapters of the session's signals.
    void ONSTATEMESSAGE(int MSG);
    void onPositionReport(const ctrl_protocol::TPosition &POS);
    void onAlertRcv(const ctrl_protocol::TAlert &ALERT);
    // The link is down: the lamp dark, the state field says so, the position greyed.
    void ONCTRLDISC();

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
    bool displayPending() const;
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
    // The handlers of the buttons, the menu entries and the target fields.
    void connectControls();
    // The session's link, its sidereal time, reports and alerts.
    void connectLink();
    // What the console model says, drawn.
    void connectModel();
    // The menu entries beyond the commands: the windows of the File menu, Exit, the night view;
    // entries without an action are hidden.
    void menuEntries();
    // The start-up's notes and the alert sounds; what cannot be used is said once.
    QStringList startSystem();
    // The model's texts from this window's (translated) ones.
    void modelTexts();
    // A text reported once the event loop runs.
    void reportLater(const QString &text);

    ctrl_session::CtrlSession *const session_;
    console::ConsoleModel *const model_;
    std::unique_ptr<Ui::Main_View> ui;
    Wiring wiring_;
    MainTexts texts_;
    double LSTM = 0; // local sidereal time, arcseconds of angle, 0 <= LSTM < 1296000
    bool SETUP_DONE = false;
    sound::TSound *PLAYSND = nullptr; // the three alert sounds, children of the window
    std::unique_ptr<MainLook> look;
    std::unique_ptr<MainCommands> commands;
    std::unique_ptr<LinkDisplay> readouts;
    std::unique_ptr<LinkTools> tools;
    std::unique_ptr<ClientDisplay> clients;
};
