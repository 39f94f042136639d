#pragma once
// A controller stand-in on loopback for the session's tests: accepts every connection, greets
// it with a message that says nothing (so the console takes it as live, as it does when a
// controller's first report arrives) unless told to stay mute, and talks to the newest one.
#include "quiet_message.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct Peer {
    QTcpServer server;
    QPointer<QTcpSocket> socket;
    QByteArray received;
    int accepted = 0;
    bool closeAtOnce = false;
    bool greet = true;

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
                if (greet)
                    send(quietMessage());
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

// A controller whose queue of connections not yet accepted is full (a backlog of 0 and one
// connection waiting): connection requests to it get no answer until it accepts.
class FullController {
public:
    FullController() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(listener, 0);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), length); // waits in the queue
    }
    ~FullController() {
        for (int fd : {listener, filler})
            ::close(fd);
    }
    // Takes one waiting connection: its descriptor (the caller closes it), or -1.
    int accept() const { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
    // Takes and closes every waiting connection; how many there were.
    int acceptAll() const {
        int count = 0;
        for (int fd; (fd = accept()) >= 0; ++count)
            ::close(fd);
        return count;
    }

    quint16 port = 0;

private:
    int listener = -1;
    int filler = -1;
};
