#pragma once
// A controller stand-in on loopback for window tests: a QTcpServer on a port chosen by the
// system, a controller session connected to it (on a clock that stands still, so the
// controller never counts as silent) and made live by a first message, and the 20-byte
// messages that reach the server.
#include "frame/clock.h"
#include "frame/params.h"
#include "links/ctrl_protocol.h"
#include "links/ctrl_session.h"
#include "quiet_message.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace mrtest {

class TLoopbackCapture {
public:
    TLoopbackCapture() {
        server.listen(QHostAddress::LocalHost, 0);
        if (params::PARAM_LEN == 0)
            params::INIT_PARAM(); // the defaults, where the test has no parameters of its own
        params::SET_PARAM(QStringLiteral("TCP_Remote_Host"), QStringLiteral("127.0.0.1"));
        params::SET_PARAM(QStringLiteral("TCP_Remote_Port"), QString::number(server.serverPort()));
        params::SET_PARAM(QStringLiteral("TCP_Server"), QStringLiteral("Off"));
        session_.startWithoutCycle();
        (void)QTest::qWaitFor(
            [&] {
                if (!session_.linkIsUp())
                    session_.tick();
                return server.hasPendingConnections() || peer;
            },
            5000);
        peer = server.nextPendingConnection();
        if (peer) {
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { bytes += peer->readAll(); });
            send(quietMessage()); // the connection is live once the controller has spoken
        }
        (void)QTest::qWaitFor([&] { return session_.linkIsUp(); }, 5000);
    }

    bool ready() const { return peer && session_.linkIsUp(); }
    ipconnect::TTCP_Client *client() const { return session_.CTRL; }
    ctrl_session::CtrlSession *session() { return &session_; }
    // The controller's message to the console.
    void send(const QByteArray &message) {
        peer->write(message);
        peer->flush();
    }

    // Waits until at least n messages arrived; all messages so far.
    QList<QByteArray> wait(int n) {
        (void)QTest::qWaitFor([&] { return bytes.size() >= 20 * n; }, 5000);
        return split();
    }

    // Every message sent before now: a marker goes out last on the same connection and the
    // messages before it are returned (and forgotten). Proves that nothing else was sent
    // without waiting for a time.
    QList<QByteArray> drain() {
        QByteArray marker = ctrl_protocol::encodeButtons(0xBEEF, 0xBEEF);
        session_.CTRL->TCPSEND(marker, 20);
        (void)QTest::qWaitFor([&] { return bytes.size() % 20 == 0 && bytes.endsWith(marker); },
                              5000);
        QList<QByteArray> all = split();
        bytes.clear();
        if (!all.isEmpty() && all.last() == marker)
            all.removeLast();
        return all;
    }

    // Decoded IO set packets among messages: (block, bits) pairs.
    static QList<QPair<int, int>> ioSets(const QList<QByteArray> &messages) {
        QList<QPair<int, int>> sets;
        for (const QByteArray &m : messages) {
            const auto d = ctrl_protocol::decodeConsole(m);
            if (d.kind == ctrl_protocol::TConsoleMsg::Kind::IoSet)
                sets << qMakePair(int(d.block), int(d.bits));
        }
        return sets;
    }

private:
    QList<QByteArray> split() const {
        QList<QByteArray> out;
        for (qsizetype i = 0; i + 20 <= bytes.size(); i += 20)
            out << bytes.mid(i, 20);
        return out;
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray bytes;
    clock_::ManualClock clock;
    ctrl_session::CtrlSession session_{clock};
};

} // namespace mrtest
