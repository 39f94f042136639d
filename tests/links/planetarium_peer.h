#pragma once
// What the planetarium server's tests share: the allow-list, a tagged position report and a
// planetarium client on loopback that collects what the server sends it.
#include "frame/params.h"
#include "links/ipconnect.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTest>

#include <functional>

inline bool waitFor(const std::function<bool()> &cond) {
    return QTest::qWaitFor(cond, 5000);
}

inline void allowClients(const QString &list) {
    params::clearParams();
    params::INIT_PARAM();
    params::SET_PARAM("TCP_Clients", list);
}

// A 24-byte controller position report whose byte 4 tells reports apart.
inline QByteArray report(int tag, int length = 24) {
    QByteArray b(24, '\0');
    ipconnect::WRITEBUF(b, 0, 2, length);
    ipconnect::WRITEBUF(b, 2, 2, 0);
    ipconnect::WRITEBUF(b, 4, 1, tag);
    ipconnect::WRITEBUF(b, 20, 4, 3); // mount state
    return b;
}

// A planetarium client: connects to the server from `from` and collects what it receives.
struct Planetarium {
    QTcpSocket socket;
    QByteArray received;
    explicit Planetarium(quint16 port, const QString &from = "127.0.0.1") {
        socket.bind(QHostAddress(from), 0);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }
};
