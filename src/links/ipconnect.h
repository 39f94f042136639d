#pragma once
// The TCP transport: byte-buffer integers and the controller client (the planetarium server
// is in ipconnect_server.h).
// Everything runs on the window thread, driven by QTcpSocket signals.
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
class QTcpSocket;

namespace ipconnect {

// Room of a message buffer, in bytes (indexes 0..128); a message uses its first 20 or 24.
constexpr int BUFSIZE = 129;

// A zeroed message buffer of BUFSIZE bytes.
QByteArray newbuf();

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
    bool connected() const;
    // The connection attempt is still under way.
    bool connecting() const;
    // Abandons the attempt or connection and starts a new attempt to the same host and port,
    // on the same objects (the socket of a refused attempt serves the next one where the
    // system allows it). Every attempt is watched: its answer is taken as soon as the system
    // has it, however long the network takes; the owner decides when one has taken too long.
    void restart();
    // Connection attempts started by this client.
    int attempts = 0;
    // Takes the result of an attempt that has completed in the system but whose event has not
    // been handled yet (asked before the owner abandons an attempt, so that a connection made a
    // moment ago is not dropped for a new one). Returns CONNECTED().
    bool pollConnect();

    // Sends the first LEN bytes of BUF when connected, otherwise drops them silently.
    // Returns whether they were handed to the socket.
    bool TCPSEND(const QByteArray &BUF, int LEN);

    // The socket's own send, without the connected test (IO panel packets): bytes written while
    // the connection is still being set up go out once it stands; on a closed socket they are
    // dropped silently.
    bool sendDirect(const QByteArray &BUF, int LEN);

    // Closes the connection; forced drops unsent bytes at once, the system's too (a reset).
    void closeLink(bool FORCED);

Q_SIGNALS:
    void connectedEvent();
    void disconnectedEvent();
    void dataArrived();
    // All whole messages of one read, in order, before RECEIVED hands them on one by one (an
    // owner that forwards them does it in one write).
    void messagesArrived(const QList<QByteArray> &MESSAGES);
    void received(const QByteArray &MESSAGE); // one whole 24-byte message

private:
    void onConnect();
    void onDisconnect();
    void onReceive();
    // POLL_CONNECT runs as soon as the attempt has an answer.
    void startAttempt();
    void watchAttempt();
    void stopWatching();
    // Hands our connected socket to the socket object.
    void adoptHandle();
    void dropHandle();

    QString host;
    quint16 port;
    QHostAddress address; // null for a host name
    framing::TFramer framer;
    // The socket of our own attempts (one connect() call each), until the socket object takes a
    // connection over; after a refusal it waits for the next attempt.
    qintptr handle = -1;
    bool attempting = false; // an attempt of ours is under way on handle
    QSocketNotifier *notifier = nullptr;
    // Direct sends made while our own attempt is under way, sent once it stands.
    QByteArray waiting;
};

} // namespace ipconnect
