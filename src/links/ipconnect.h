#pragma once
// The TCP transport: byte-buffer integers, the controller client and the planetarium server.
// Everything runs on the window thread, driven by QTcpSocket / QTcpServer signals.
//
// Each connection cuts whole messages out of its byte stream (framing::TFramer) and hands them
// to the owner one by one through RECEIVED; DATA_ARRIVED fires once per read, before those,
// even when the read completed no message (the owner lights its link indicator on it).
//
// Release a client or server with deleteLater(), never with delete from inside one of its own
// signals.
#include "links/framing.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace ipconnect {

// Room of a message buffer, in bytes (indexes 0..128); a message uses its first 20 or 24.
constexpr int BUFSIZE = 129;

// A zeroed message buffer of BUFSIZE bytes.
QByteArray NEWBUF();

// Stores VAL in LEN bytes from index BASE, least significant byte first, as a 32-bit unsigned
// number (negative values in two's complement; bytes past the fourth are 0). LEN <= 0 writes
// nothing. Bytes that would fall outside BUF are not written.
void WRITEBUF(QByteArray &BUF, qint32 BASE, qint32 LEN, qint32 VAL);

// The little-endian number in the LEN bytes from index BASE (at least one byte), summed in
// 32-bit unsigned arithmetic and read as signed: LEN 1..3 give the unsigned value, LEN 4 the
// two's-complement value. Bytes outside BUF read as 0.
qint32 READBUF(const QByteArray &BUF, qint32 BASE, qint32 LEN);

// Largest number of received bytes a connection keeps waiting for the rest of a message, and
// the socket's own read buffer, in bytes.
constexpr int MAX_PENDING = 4096;

// Messages queued for a planetarium client that does not read are limited to this many bytes;
// further reports to that client are skipped until it catches up.
constexpr qint64 MAX_UNSENT = 64 * 1024;

// One outgoing connection: the link to the mount controller. The connection attempt starts in
// the constructor and never blocks: an address is connected directly, a host name is resolved
// in the background by the socket.
class TTCP_Client : public QObject {
    Q_OBJECT
public:
    TTCP_Client(const QString &HOST, int PORT, QObject *parent = nullptr);
    ~TTCP_Client() override;

    QTcpSocket *TCP_CLNT;         // the connection, owned by this client
    bool CONNECTED_STATE = false; // set by the connect event, cleared by the disconnect event
    QDateTime CONNECTTIME;        // when the connection attempt was started
    bool SCANNING = false;        // cleared at creation and on every completed connection
    QByteArray RCVDATA;           // BUFSIZE bytes: the last whole message received, zero-padded

    QString HOST() const { return host; }
    quint16 PORT() const { return port; }

    // The socket reports connected.
    bool CONNECTED() const;
    // The connection attempt is still under way.
    bool CONNECTING() const;
    // Abandons the attempt or connection and starts a new attempt to the same host and port,
    // on the same objects (the periodic cycle's retry: no objects made and released per tick).
    void RESTART();
    // Connection attempts started by this client.
    int ATTEMPTS = 0;
    // Takes the result of an attempt that has completed in the system but whose event has not
    // been handled yet (the periodic cycle asks before it abandons the attempt, so that a
    // connection made a moment ago is not dropped for a new one). Returns CONNECTED().
    bool POLL_CONNECT();

    // Sends the first LEN bytes of BUF when connected, otherwise drops them silently.
    // Returns whether they were handed to the socket.
    bool TCPSEND(const QByteArray &BUF, int LEN);

    // The socket's own send, without the connected test (IO panel packets): bytes written while
    // the connection is still being set up go out once it stands; on a closed socket they are
    // dropped silently.
    bool SEND_DIRECT(const QByteArray &BUF, int LEN);

    // Closes the connection; forced drops unsent bytes at once, the system's too (a reset).
    void DISCONNECT(bool FORCED);

Q_SIGNALS:
    void CONNECTED_EVENT();
    void DISCONNECTED_EVENT();
    void DATA_ARRIVED();
    // All whole messages of one read, in order, before RECEIVED hands them on one by one (an
    // owner that forwards them does it in one write).
    void MESSAGES(const QList<QByteArray> &MESSAGES);
    void RECEIVED(const QByteArray &MESSAGE); // one whole 24-byte message

private:
    void ONCONNECT();
    void ONDISCONNECT();
    void ONRECEIVE();
    void START_ATTEMPT();
    void ATTEMPT_DONE(bool connected);
    void DROP_HANDLE();

    QString host;
    quint16 port;
    QHostAddress address; // null for a host name
    framing::TFramer framer;
    // The attempt of our own (one connect() call), until the socket object takes it over.
    qintptr handle = -1;
    QSocketNotifier *notifier = nullptr;
    // Direct sends made while our own attempt is under way, sent once it stands.
    QByteArray waiting;
};

class TTCP_SERVER;

// One accepted connection. HNDL is the socket's native handle when accepted (the socket gives
// it up when it closes, so slots are found by CONN). FRAMER cuts that client's messages.
struct TTCPc {
    QTcpSocket *CONN = nullptr;
    quint32 HNDL = 0;
    TTCP_SERVER *OWNER = nullptr;
    framing::TFramer FRAMER{20, framing::TBadLength::DISCONNECT, MAX_PENDING};
};

// Accepted connections in order of acceptance, and whether at least one is open.
extern QList<TTCPc> CONNECTIONS;
extern bool SRV_CONNECTED_STATE;

// True when ADDR is, as exact text, one of the ";"-separated entries of the parameter
// TCP_Clients. An empty or missing parameter refuses everybody.
bool CHECK_PEER(const QString &ADDR);

// The listening socket of the planetarium link, on all IPv4 interfaces ("0.0.0.0"). Clients
// whose address CHECK_PEER refuses are dropped at once, and so is every client beyond
// MAX_CLIENTS. A failure to listen is not reported.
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

    explicit TTCP_SERVER(int PORT, QObject *parent = nullptr);
    // Drops and forgets this server's connections.
    ~TTCP_SERVER() override;

    QTcpServer *TCP_SERV;
    QObject *TCPCONN = nullptr; // kept for form; nothing sets or reads it
    int CONNECTIONCOUNT = 0;
    QByteArray RCVDATA; // BUFSIZE bytes: the last whole message received, zero-padded

    bool LISTENING() const;
    quint16 SERVERPORT() const; // the port actually listened on (useful after port 0)
    // Listening and not paused for want of descriptors.
    bool ACCEPTING() const;

    // Sends the first LEN bytes of BUF to every connected client of this server, in table
    // order. A failure on one client does not stop the others.
    void TCPSEND(const QByteArray &BUF, int LEN);

Q_SIGNALS:
    void DATA_ARRIVED(QTcpSocket *SOCKET);
    void RECEIVED(QTcpSocket *SOCKET, const QByteArray &MESSAGE); // one whole message (4..128)

private:
    void TCPACCEPT();
    void ADD_CLIENT(QTcpSocket *socket);
    void TCPDISCONNECT(QTcpSocket *socket);
    void ONRECEIVE(QTcpSocket *socket);
    void PAUSE_ACCEPTING();
    void RESUME_ACCEPTING();

    QSocketNotifier *acceptNotifier = nullptr; // the listening socket is readable
    QTimer *acceptRetry;
    bool paused = false;
};

} // namespace ipconnect
