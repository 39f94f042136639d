#pragma once
// A controller stand-in on loopback for window tests: a QTcpServer on a port chosen by the
// system, a console client connected to it, and the 20-byte messages that reach the server.
#include "links/ctrl_protocol.h"
#include "links/ipconnect.h"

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
        client = std::make_unique<ipconnect::TTCP_Client>(QStringLiteral("127.0.0.1"),
                                                          server.serverPort());
        (void)QTest::qWaitFor([&] { return server.hasPendingConnections() || peer; }, 5000);
        peer = server.nextPendingConnection();
        if (peer)
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { bytes += peer->readAll(); });
        (void)QTest::qWaitFor([&] { return client->CONNECTED(); }, 5000);
    }

    bool ready() const { return peer && client->CONNECTED(); }
    ipconnect::TTCP_Client *CLIENT() const { return client.get(); }

    // Waits until at least n messages arrived; all messages so far.
    QList<QByteArray> wait(int n) {
        (void)QTest::qWaitFor([&] { return bytes.size() >= 20 * n; }, 5000);
        return split();
    }

    // Every message sent before now: a marker goes out last on the same connection and the
    // messages before it are returned (and forgotten). Proves that nothing else was sent
    // without waiting for a time.
    QList<QByteArray> drain() {
        QByteArray marker = ctrl_protocol::ENCODE_BUTTONS(0xBEEF, 0xBEEF);
        client->TCPSEND(marker, 20);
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
            const auto d = ctrl_protocol::DECODE_CONSOLE(m);
            if (d.KIND == ctrl_protocol::TConsoleMsg::Kind::IO_SET)
                sets << qMakePair(int(d.BLOCK), int(d.BITS));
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
    std::unique_ptr<ipconnect::TTCP_Client> client;
};

} // namespace mrtest
