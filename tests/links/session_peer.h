#pragma once
// A controller stand-in on loopback for the session's tests: accepts every connection and
// talks to the newest one.
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

struct Peer {
    QTcpServer server;
    QPointer<QTcpSocket> socket;
    QByteArray received;
    int accepted = 0;
    bool closeAtOnce = false;

    Peer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++accepted;
                if (closeAtOnce) {
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                socket = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == socket)
                        received += s->readAll();
                });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    void send(const QByteArray &bytes) {
        socket->write(bytes);
        socket->flush();
    }
};

// A port with nobody behind it.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
