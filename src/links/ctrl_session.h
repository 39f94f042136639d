#pragma once
// The controller session: the console's one link to the mount controller, and the one place
// where a command leaves the console.
//
// It owns the controller client, the planetarium server and the discovery scan, and it ticks
// on its own 10 ms cycle. It decodes every controller message once and hands the typed values
// on as signals; it forwards each position report to the planetarium clients byte for byte.
// Commands are typed calls, encoded here and sent under one rule: what could move the mount
// (go-to, track, park, flip, calibrate, a manual press, IO outputs) goes out only on a live
// link whose controller is responding; Stop, every manual release and the emergency stop
// always go out, and are owed until the controller's reports show them taken (OwedStops).
//
// A connection's life: an attempt runs until it connects, is refused, or CONNECT_TIMEOUT ms
// pass; a refused or failed attempt is followed by the next after a short back-off (RETRY_FIRST
// ms, doubling up to RETRY_MAX ms), so a refusing host is not hammered and a controller that
// comes back is reached within a second. A connection is live only once it has delivered a
// valid message: until then the state is "not connected". A live connection that has delivered
// nothing for SILENT ms (or three times its usual gap between reports, if longer) is "not
// responding"; any connection silent for DROP ms is dropped with a reset that discards whatever
// was still unsent, and reconnected.
#include "frame/clock.h"
#include "frame/guard.h"
#include "links/client_origin.h"
#include "links/controller_finder.h"
#include "links/ctrl_protocol.h"
#include "links/ipconnect.h"
#include "links/ipconnect_server.h"
#include "links/link_rules.h"
#include "links/link_state.h"
#include "links/owed_stops.h"
#include "links/param_transfer.h"
#include "sky/equinox.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;
class QTimer;

namespace ctrl_session {

// What became of a command. NO_POSITION: the position could not be put into the mount's
// coordinates of date (the clock gave no usable moment); nothing was sent. KEPT: a stop,
// release or emergency stop that found no connection; it goes out first on the next one.
// REFUSED: a served client's request that the client gateway refused before the session
// (client_gateway.h); the session itself never answers it.
enum class TSendResult { SENT, NotConnected, NotResponding, NoPosition, KEPT, REFUSED };

// A position (arcseconds) and direction bits (BUP ...) in words, as the journal names them.
QString placeText(double ra, double de);
QString directionNames(quint16 bits);

class CtrlSession : public QObject {
    Q_OBJECT
public:
    // The cycle's period in milliseconds.
    static constexpr int TICK_MS = 10;

    // With the machine's steady clock, or with a clock of the caller's (which outlives it).
    explicit CtrlSession(QObject *parent = nullptr);
    explicit CtrlSession(const clock_::Clock &clock, QObject *parent = nullptr);
    ~CtrlSession() override;

    // The links; CTRL and STELL are replaced, never reused.
    QPointer<ipconnect::TTCP_Client> CTRL;
    QPointer<ipconnect::TTCP_SERVER> STELL;

    TWatchdog watchdog;
    // Receives the text of an exception that left one of the session's handlers.
    guard::TReporter report;
    // What the scan searches (this machine's private networks by default; tests give their
    // own, none when empty), the ports it probes, its times and its object-line texts.
    std::function<scan_plan::Plan()> scanPlan;
    QList<quint16> scanPorts = controller_finder::ControllerFinder::defaultPorts();
    controller_finder::Timing scanTiming;
    controller_finder::Texts scanTexts;
    // The moment, in UTC, a position of date is computed for: the system clock by default.
    std::function<QDateTime()> utcNow = [] { return QDateTime::currentDateTimeUtc(); };
    // The current object line, which a parameter transfer saves and brings back.
    std::function<QString()> objectLine;
    // The exchange of the controller's parameter set over this session's link.
    param_transfer::TParamTransfer *const transfer;

    // Builds the links (the controller client from TCP_Remote_Host / TCP_Remote_Port, the
    // planetarium server when TCP_Server is on) and starts the 10 ms cycle.
    void start();
    bool started() const { return started_; }
    // The session's clock: the one the console's timed rules run on.
    const clock_::Clock &time() const { return clock; }
    // Builds the links without the cycle's timer: the caller ticks (tests on simulated time).
    void startWithoutCycle();
    // A session of its own for one controller, before START: it reaches HOST:PORT instead of
    // TCP_Remote_Host and TCP_Remote_Port and opens no planetarium server, so a script's
    // transfer neither reads nor needs the console's settings.
    void useController(const QString &host, int port);

    // Replaces the controller client by a new one for the current parameters (the old one is
    // disconnected and released).
    void newCtrl();
    // Closes the planetarium server and opens a new one on TCP_Server_Port when TCP_Server is
    // on (none for a port outside 0..65535).
    void newStell();

    // One tick of the cycle: link upkeep, scan, watchdog; then ticked().
    void tick();

    // The scan: searches the machine's private networks for a controller, many addresses at
    // once (controller_finder.h), while the link keeps trying its own address. A controller
    // that answers becomes TCP_Remote_Host and TCP_Remote_Port and is connected at once; the
    // probed addresses never enter the parameter store.
    void requestScan();
    void cancelScan();
    bool SCANNING() const;

    // A J2000 position in the controller's coordinates now (the parameter Mount_Equinox, read
    // at each use), and back; unchanged with J2000. Not-a-number when the clock gives no
    // usable moment.
    visibility::EquatorialPosition toMount(double ra, double de) const;
    visibility::EquatorialPosition toJ2000(double ra, double de) const;

    // Commands that could move the mount: refused while the controller is not responding.
    // goTo and calibrate take J2000 positions (the console's catalogues, lists and target
    // fields) and send them in the controller's equinox, converted at the moment of sending.
    // planetariumGoTo sends a planetarium's request as the target fields' texts round it (a
    // tenth of a second of time, a tenth of an arcsecond) and never converts it: the
    // planetarium's telescope entry names the controller's equinox, so it speaks it already.
    TSendResult goTo(double ra, double de);
    TSendResult planetariumGoTo(double ra, double de);
    TSendResult track();
    TSendResult park();
    TSendResult unpark();
    TSendResult flip();
    TSendResult unflip();
    TSendResult calibrate(double ra, double de);
    TSendResult calibrateReference();
    // Stop: always sent while connected, and owed until a report shows the mount stopped.
    TSendResult stop();

    // Manual slewing with the held set of directions (BUP, BDOWN, BLEFT, BRIGHT). A press sends
    // the new set and is refused unless the link is live and responding (the direction is then
    // not held); a release is always sent. Releasing Up also releases Down. A set held when the
    // link drops or the controller goes silent counts as released (a silent controller is sent
    // the release). Releasing the last held direction is owed until a report shows the mount
    // no longer moving.
    TSendResult press(quint16 direction, int speed);
    TSendResult release(quint16 direction, int speed);
    // Releases whatever is held (the window lost the keys' focus); sends only if something was.
    void releaseAll();
    quint16 heldDirections() const { return held; }

    // The emergency stop (true) or its release. Written at once when a connection stands, even
    // to a silent controller, and owed until the controller reports it (a later call replaces
    // an owed one): it goes out first on every new connection until then.
    void emergency(bool stop);
    EmergencyState emergencyState() const { return emergencyNow; }
    // An emergency stop or release waits for a connection to be written to.
    bool emergencyIsPending() const;
    // What stops the mount and has not been confirmed yet.
    const OwedStops &owed() const { return owedStops; }

    // The IO panel's commands, and the last IO report of each block.
    // The IO set message (type 3, code 103): the whole output value BITS of BLOCK. Goes
    // through send: refused while the link is down or the controller is not responding.
    TSendResult setOutputs(int block, quint16 bits);
    // The direction packet of BLOCK (type 3; bit set = input), which the IO panel sends block
    // by block after each build. Refused while the controller is not responding; handed to the
    // client even while its connection is still being set up, and then it goes out once the
    // connection stands (SENT means handed over).
    TSendResult announceInputs(int block, quint16 inputMask);
    // The bits of the last IO report of BLOCK (type 3, code 4) on this connection; none before
    // the first.
    std::optional<quint16> reportedIo(int block) const;

    // Sends a raw message under the rule for commands that could move the mount, or always.
    TSendResult send(const QByteArray &message);
    TSendResult sendAlways(const QByteArray &message);

    LinkState linkState() const;
    // The link is live: connected, and the controller has delivered a message on it.
    bool linkIsUp() const { return linkUp_; }
    // A connection stands, live or not yet.
    bool connectionStands() const { return connected; }
    bool responding() const { return linkUp_ && !silent; }
    // The last sidereal time, arcseconds of angle in 0..1296000.
    double LSTM() const { return lstm; }

Q_SIGNALS:
    // After every tick of the cycle (the console's other periodic work follows it).
    void ticked();
    // Bytes arrived on either link (the link indicator).
    void dataArrived();
    // A position report whose state is usable, its position in J2000 (the planetarium gets the
    // controller's bytes); LSTM() is updated before even when it is not.
    void position(const ctrl_protocol::TPosition &position);
    void siderealTime(double lstm);
    // An alert; a go-to target it carries is in J2000.
    void alert(const ctrl_protocol::TAlert &alert);
    void ioReport(quint16 block, quint16 bits);
    // The controller reports its emergency state (1 stopped, 0 released).
    void emergencyReported(int value);
    void emergencyStateChanged(ctrl_session::EmergencyState state);
    // A type-4 packet of the parameter exchange.
    void paramPacket(const QByteArray &packet);
    // The scan's progress, as the object line words it (what is searched, how far).
    void scanProgress(const QString &line);
    // A controller answered the scan at host:port; its address is stored.
    void scanAnswer(const QString &host, quint16 port);
    // The scan probed every address without an answer (the line names what was searched),
    // or was cancelled.
    void scanExhausted(const QString &line);
    void scanCancelled();
    // A planetarium client asks for a go-to (arcseconds, in the controller's equinox: toJ2000
    // gives the position to show).
    void planetariumGoto(double ra, double de);
    // The same request with the client it came from (the client gateway serves it).
    void planetariumRequest(const ClientOrigin &origin, double ra, double de);
    // A command reached the session (every one the console's windows or a client gave, not
    // the session's own releases), named in English with its position where it has one, and
    // what became of it (the journal).
    void commandHandled(const QString &command, ctrl_session::TSendResult result);
    // A stop or an emergency stop was given, from anywhere (the client gateway releases every
    // client's directions).
    void stopGiven();
    void clientChanged(ipconnect::TTCP_Client *client);
    // The link's state changed from PREVIOUS to STATE: NotConnected at the start and whenever a
    // connection ends, Connected once a new connection has delivered a message (PREVIOUS
    // NotConnected) or a silent one speaks again (PREVIOUS NotResponding), NotResponding when a
    // live one falls silent.
    void linkChanged(ctrl_session::LinkState state, ctrl_session::LinkState previous);
    // A command that could move the mount went into a connection that was then lost before the
    // controller reported anything after it: it may or may not have been carried out. Nothing
    // is repeated.
    void commandUncertain();

private:
    CtrlSession(std::unique_ptr<clock_::Clock> own, const clock_::Clock *given, QObject *parent);
    void onConnected();
    void onDisconnected();
    void onMessages(const QList<QByteArray> &messages);
    void onReceived(const QByteArray &message);
    void toJ2000(ctrl_protocol::TCtrlMsg &message) const;
    TSendResult sendPosition(double ra, double de, bool calibrate);
    void ondata();
    void onPlanetarium(QTcpSocket *socket, const QByteArray &message);
    void onScanFound(const QString &host, quint16 port);
    void endScan();
    void keepTrying();
    void startAttempt();
    void noteFailure();
    void watch();
    void goSilent();
    void dropLink();
    void loseConnection();
    void setLink(bool up);
    // Tells the new state with the one told before it (linkChanged).
    void announce(LinkState state);
    void noteReport(bool position);
    void owe(OwedKind kind, const QByteArray &message);
    void noteMoveSent(bool press);
    void onEmergencyReport(int value);
    void setEmergency(EmergencyState state);
    // A command that moves the mount, under the rule; PRESS for a manual press.
    TSendResult sendMove(const QByteArray &message, bool press = false);
    TSendResult owedResult(OwedKind kind) const;
    // Tells commandHandled and hands RESULT on.
    TSendResult reportCommand(const QString &command, TSendResult result);
    QString targetHost() const;
    int targetPort() const;

    std::unique_ptr<clock_::Clock> ownClock;
    const clock_::Clock &clock;
    QTimer *cycle = nullptr;
    QPointer<controller_finder::ControllerFinder> finder;
    bool started_ = false;
    bool connected = false;                        // a connection stands (its connect event came)
    bool linkUp_ = false;                          // ... and has delivered a valid message: live
    LinkState announced = LinkState::NotConnected; // the state linkChanged told last
    std::optional<std::pair<QString, int>> fixedController; // useController's address
    bool silent = false;
    quint16 held = 0;  // manual directions held
    int heldSpeed = 1; // the speed of the last manual message
    OwedStops owedStops;
    int connection = 0;           // number of the current (or last) connection
    bool attemptRunning = false;  // an attempt of ours has not had its answer yet
    qint64 attemptAt = 0;         // ms on the clock when it started
    qint64 retryAt = 0;           // ms on the clock before which no new attempt starts
    int failures = 0;             // attempts in a row that gave no live link
    bool moveUnconfirmed = false; // a moving command went out after the last message
    EmergencyState emergencyNow = EmergencyState::Released;
    double lstm = 0;
    qint64 connectedAt = 0;   // ms on the clock when the connection stood
    qint64 lastMessage = -1;  // ms on the clock, -1 before the first message of a connection
    qint64 lastPosition = -1; // ms of the last position report of this connection
    qint64 usualGap = 0;      // smoothed gap between position reports, ms (0: none yet)
    std::map<int, quint16> ioReports; // block -> bits of its last report
};

} // namespace ctrl_session
