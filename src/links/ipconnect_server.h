#pragma once
// The planetarium server of the TCP transport: its accepted connections and the peer check.
// Everything runs on the window thread, driven by QTcpServer / QTcpSocket signals; release it
// with deleteLater(), never with delete from inside one of its own signals.
#include "links/ipconnect.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace ipconnect {

// One accepted connection. HNDL is the socket's native handle when accepted (the socket gives
// it up when it closes, so slots are found by CONN). FRAMER cuts that client's messages.
//
// HALF_SINCE and UNREAD_SINCE are times in milliseconds on the server's clock (see
// TTCP_SERVER::STUCK_FOR), -1 while the client is not stuck that way:
//   HALF_SINCE    since when bytes of an incomplete message have waited in FRAMER with nothing
//                 completing it (more bytes of the same message do not move it);
//   UNREAD_SINCE  since when bytes have waited in the socket object for this client (its
//                 bytesToWrite(), which includes the skipped-report state beyond MAX_UNSENT)
//                 without any of them going to the system; each piece handed on moves it.
struct TTCPc {
    QTcpSocket *CONN = nullptr;
    quint32 HNDL = 0;
    framing::TFramer framer{20, framing::TBadLength::DISCONNECT, MAX_PENDING};
    qint64 halfSince = -1;
    qint64 unreadSince = -1;
    quint64 ID = 0; // newClientId() at acceptance
    // When it was accepted or last completed a message (ms on its server's clock), and whether
    // it has ever completed one.
    qint64 lastWhole = -1;
    bool spoken = false;
};

// True when the parameter TCP_Clients admits the peer address ADDR (allow_list.h: exact
// addresses as exact text, networks such as 192.168.1.0/24). An empty or missing parameter
// refuses everybody.
bool CHECK_PEER(const QString &ADDR);

// The listening socket of the planetarium link, on all IPv4 interfaces ("0.0.0.0"). Clients
// whose address CHECK_PEER refuses are dropped at once. A failure to listen is not reported.
//
// Stuck clients: a client that has left half a message unfinished for HALF_MESSAGE_TIMEOUT, or
// has not taken what it was sent for UNREAD_TIMEOUT (see TTCPc), is dropped with an abort:
// whatever still waits for it in the socket object is discarded. A planetarium sends its go-to
// in one piece and reads every position report, so neither happens to one that works. The
// check runs on one timer per server, about once a second (a tenth of the shorter time, at
// most a second), and only while at least one of its clients is stuck; otherwise nothing
// ticks.
//
// At MAX_CLIENTS, an allowed newcomer is always served: the client that has gone longest
// without completing a message is dropped for it, however briefly, so connections that never
// speak (a flood, stale sockets) cannot lock a planetarium out. Clients that have never
// completed a message go first (counted from their acceptance), then the others (counted from
// their last message): a planetarium that has sent a go-to keeps its place while newcomers
// that only sit there replace each other.
//
// When the system refuses a new descriptor (the process's file limit), accepting pauses: the
// waiting connections stay in the system's queue instead of being tried in a busy loop (the
// socket library's own accepting mistakes the refusal for an empty queue once it has met one,
// so connections are taken through the platform layer). It resumes as soon as one of this
// server's connections closes, and otherwise every ACCEPT_RETRY_MS, so a descriptor freed
// anywhere in the program serves them too.
class TTCP_SERVER : public QObject {
    Q_OBJECT
public:
    // Planetarium clients served at once (a planetarium or two is the use).
    static constexpr int MAX_CLIENTS = 64;
    // Milliseconds between attempts to accept again after the system refused a descriptor.
    static constexpr int ACCEPT_RETRY_MS = 250;
    // Shipped stuck times, in milliseconds: half a message left unfinished, bytes not read.
    static constexpr int HALF_MESSAGE_TIMEOUT_MS = 10000;
    static constexpr int UNREAD_TIMEOUT_MS = 30000;

    explicit TTCP_SERVER(int PORT, QObject *parent = nullptr);
    // Drops and forgets this server's connections.
    ~TTCP_SERVER() override;

    QTcpServer *TCP_SERV;
    QObject *TCPCONN = nullptr; // kept for form; nothing sets or reads it
    int CONNECTIONCOUNT = 0;
    QByteArray RCVDATA; // BUFSIZE bytes: the last whole message received, zero-padded

    // This server's stuck times in milliseconds (tests shorten them); changes apply from the
    // next check.
    int halfMessageTimeout = HALF_MESSAGE_TIMEOUT_MS;
    int unreadTimeout = UNREAD_TIMEOUT_MS;

    bool listening() const;
    quint16 serverPort() const; // the port actually listened on (useful after port 0)
    // Listening and not paused for want of descriptors.
    bool accepting() const;

    // Sends the first LEN bytes of BUF to every connected client of this server, in table
    // order. A failure on one client does not stop the others.
    void TCPSEND(const QByteArray &BUF, int LEN);

    // This server's accepted connections in order of acceptance, and whether at least one is
    // open.
    const QList<TTCPc> &connections() const { return CONNECTIONS; }
    bool connectedState() const { return SRV_CONNECTED_STATE; }

    // How long SLOT (one of this server's) has been stuck, in milliseconds: the longer of its
    // two stuck times, or -1 when it is not stuck.
    qint64 stuckFor(const TTCPc &SLOT) const;
    // The number given to SOCKET's connection when it was accepted (0: not one of this
    // server's).
    quint64 clientId(const QTcpSocket *SOCKET) const;

Q_SIGNALS:
    void dataArrived(QTcpSocket *SOCKET);
    void received(QTcpSocket *SOCKET, const QByteArray &MESSAGE); // one whole message (4..128)

private:
    void TCPACCEPT();
    void addClient(QTcpSocket *socket);
    void TCPDISCONNECT(QTcpSocket *socket);
    void onReceive(QTcpSocket *socket);
    void pauseAccepting();
    void resumeAccepting();
    // Drops a client with an abort (unsent bytes discarded) and forgets it.
    void dropClient(QTcpSocket *socket);
    // Brings the slots' unread times up to date with their sockets, at time now.
    void takeUnread(qint64 now);
    // Starts the stuck check unless it runs.
    void watchStuck();
    // The stuck check: drops the clients stuck beyond their time; stops when none is stuck.
    void checkStuck();
    // At the cap: drops the client that has gone longest without completing a message.
    void dropQuietest();

    QList<TTCPc> CONNECTIONS;
    bool SRV_CONNECTED_STATE = false;
    QSocketNotifier *acceptNotifier = nullptr; // the listening socket is readable
    QTimer *acceptRetry;
    bool paused = false;
    QElapsedTimer clock; // the stuck times' clock, started with the server
    QTimer *watch;       // the stuck check, running while a client is stuck
};

} // namespace ipconnect
