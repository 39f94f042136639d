#pragma once
// The controller session: everything the console does with its two links, without a window.
//
// It owns the controller client (a fresh attempt per tick while the controller is away), the
// planetarium server and the discovery scan; it decodes every controller message and hands
// the typed values on as signals; it forwards each position report to the planetarium clients
// byte for byte; and it watches a controller that used to report steadily: silent for a while
// it is "not responding" (commands are refused, not queued), silent for longer it is dropped
// and reconnected through the normal cycle. The main window only shows what it is told.
#include "frame/guard.h"
#include "links/ctrl_protocol.h"
#include "links/ipconnect.h"
#include "links/param_transfer.h"
#include "links/scan.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;

namespace ctrl_session {

// Watchdog times in milliseconds.
struct TWatchdog {
    int STEADY_GAP = 1000;   // a controller reporting at least this often ...
    int STEADY_SPAN = 10000; // ... for this long is watched
    int SILENT = 3000;       // silent this long: not responding
    int DROP = 10000;        // silent this long: the connection is dropped
};

// What became of a command.
enum class TSendResult { SENT, NOT_CONNECTED, NOT_RESPONDING };

class CtrlSession : public QObject {
    Q_OBJECT
public:
    explicit CtrlSession(QObject *parent = nullptr);
    ~CtrlSession() override;

    // The links; CTRL and STELL are replaced, never reused.
    QPointer<ipconnect::TTCP_Client> CTRL;
    QPointer<ipconnect::TTCP_SERVER> STELL;

    TWatchdog WATCHDOG;
    // Receives the text of an exception that left one of the session's handlers.
    guard::TReporter REPORT;
    // The machine's "address,mask" list for the scan (the network adapters by default).
    std::function<QStringList()> ADDRESS_LIST;
    // The current object line, which a parameter transfer saves and brings back.
    std::function<QString()> OBJECT_LINE;
    // The exchange of the controller's parameter set over this session's link.
    param_transfer::TParamTransfer *const TRANSFER;

    // Builds the links: the controller client from TCP_Remote_Host / TCP_Remote_Port, and
    // the planetarium server when TCP_Server is on. Reports the link as down until it stands.
    void START();
    bool STARTED() const { return started; }

    // Replaces the controller client by a new one for the current parameters (the old one is
    // disconnected and released).
    void NEW_CTRL();
    // Closes the planetarium server and opens a new one on TCP_Server_Port when TCP_Server is
    // on (none for a port outside 0..65535).
    void NEW_STELL();

    // The link upkeep of one tick of the periodic cycle, and the watchdog.
    void TICK();

    // The scan: the next ticks without a connection probe the private network, one address a
    // tick, until a controller answers.
    void REQUEST_SCAN();
    bool SCANNING() const { return doScan; }

    // Sends a command. Refused while the link is down or the controller is not responding:
    // nothing is queued for later.
    TSendResult SEND(const QByteArray &message);
    // A go-to of the position, rounded as the target fields' texts round it (a tenth of a
    // second of time, a tenth of an arcsecond), so that it goes out before any field is filled.
    TSendResult SEND_GOTO(double RA, double DE);
    // Sends whatever the controller's state.
    TSendResult SEND_ALWAYS(const QByteArray &message);
    // The emergency stop (VALUE 1) or its release (0). Sent at once when the link stands, even
    // to a silent controller; otherwise kept and sent as the very first message of the next
    // connection (a later call replaces a kept one). EMERGENCY_SENT or EMERGENCY_PENDING says
    // which.
    void SEND_EMERGENCY(int VALUE);
    bool EMERGENCY_IS_PENDING() const { return pendingEmergency >= 0; }

    bool LINK_IS_UP() const { return linkUp; }
    bool RESPONDING() const { return !silent; }
    // The last sidereal time, arcseconds of angle in 0..1296000.
    double LSTM() const { return lstm; }

Q_SIGNALS:
    // Bytes arrived on either link (the link indicator).
    void DATA_ARRIVED();
    // A position report whose state is usable; LSTM() is updated before even when it is not.
    void POSITION(const ctrl_protocol::TPosition &position);
    void SIDEREAL_TIME(double lstm);
    void ALERT(const ctrl_protocol::TAlert &alert);
    void IO_REPORT(quint16 block, quint16 bits);
    void EMERGENCY(int value);
    // A type-4 packet of the parameter exchange.
    void PARAM_PACKET(const QByteArray &packet);
    // A scan probe: first is true for the first address of a scan.
    void SCAN_PROBE(const QString &host, const QString &port, bool first);
    // A controller answered the scan.
    void SCAN_ANSWER();
    // A planetarium client asks for a go-to (arcseconds).
    void PLANETARIUM_GOTO(double ra, double de);
    // The controller client was replaced (the manual window and the IO panel send through it).
    void CLIENT_CHANGED(ipconnect::TTCP_Client *client);
    void LINK_UP();
    void LINK_DOWN();
    void NOT_RESPONDING();
    void RESPONDING_AGAIN();
    void EMERGENCY_SENT(int value);
    void EMERGENCY_PENDING(int value);

private:
    void ONCONNECTED();
    void ONDISCONNECTED();
    void ONMESSAGES(const QList<QByteArray> &messages);
    void ONRECEIVED(const QByteArray &message);
    void ONDATA();
    void ONPLANETARIUM(QTcpSocket *socket, const QByteArray &message);
    void SCAN_STEP();
    void WATCH();
    void SET_LINK(bool up);

    std::unique_ptr<ipconnect::TTCP_Scan> scan;
    bool started = false;
    bool linkUp = false;
    bool doScan = false;
    bool scanFirst = false;
    bool silent = false;
    int pendingEmergency = -1; // the emergency value waiting for a link, -1 none
    double lstm = 0;
    QElapsedTimer clock;     // runs from START
    qint64 lastMessage = -1; // ms on clock, -1 before the first message of a connection
    qint64 steadySince = -1; // start of the current run without a long gap

    // ---- The IO panel's commands and the last IO report of each block ----
public:
    // The IO set message (type 3, code 103): the whole output value BITS of BLOCK. Goes
    // through SEND: refused while the link is down or the controller is not responding.
    TSendResult setOutputs(int block, quint16 bits);
    // The direction packet of BLOCK (type 3; bit set = input), which the IO panel sends block
    // by block after each build. Refused while the controller is not responding; handed to the
    // client even while its connection is still being set up, and then it goes out once the
    // connection stands (SENT means handed over).
    TSendResult announceInputs(int block, quint16 inputMask);
    // The bits of the last IO report of BLOCK (type 3, code 4); none before the first. Kept
    // across reconnections: the controller's last word on the block.
    std::optional<quint16> reportedIo(int block) const;

private:
    std::map<int, quint16> ioReports; // block -> bits of its last report
};

} // namespace ctrl_session
