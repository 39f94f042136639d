#pragma once
// A main window with all program windows, linked to a scripted controller on loopback: a
// QTcpServer on a port of its own that the window's parameters point to.
#include "frame/params.h"
#include "frame/signals.h"
#include "frame/sound.h"
#include "frame/system_init.h"
#include "links/ctrl_session.h"
#include "main/application.h"
#include "main/telescope.h"
#include "quiet_message.h"
#include "test_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A loopback port with nobody behind it: taken from the system and given back.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The scripted controller: accepts every connection, greets it with a message that says
// nothing (the console trusts a connection once it has delivered a message; a controller
// reports at once) unless told to stay mute, and talks to the newest one.
class ScriptedController {
public:
    ScriptedController() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++accepted;
                peer = socket;
                if (greet) {
                    socket->write(quietMessage());
                    socket->flush();
                }
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    if (socket == peer)
                        received += socket->readAll();
                    else
                        socket->readAll();
                });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }

    // The peer whose connection is the window's current client.
    bool waitForClient(const ipconnect::TTCP_Client *client) {
        return QTest::qWaitFor([&] {
            return client && client->connected() && peer &&
                   peer->peerPort() == client->TCP_CLNT->localPort();
        });
    }
    void send(const QByteArray &bytes) {
        peer->write(bytes);
        peer->flush();
    }
    // Waits for n bytes from the console and takes them.
    QByteArray take(int n) {
        if (!QTest::qWaitFor([&] { return received.size() >= n; }))
            return {};
        const QByteArray head = received.left(n);
        received.remove(0, n);
        return head;
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray received;
    int accepted = 0;
    bool greet = true;
};

class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        view = windows->Main_View.get();
        windows->session->scanPlan = nullptr; // never a real network
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(ctrl.port()));
        params::SET_PARAM("TCP_Server", "Off");
        params::SET_PARAM("Run_Priority", "2");
        params::SET_PARAM("Auto_save", "No");
        view->alertSounds()->onStart = [this](const QString &name, const QByteArray &) {
            sounds << name;
        };
    }

    // Builds the links as the first activation does and waits for the controller link.
    void connectLink() {
        view->FormActivate();
        ASSERT_TRUE(ctrl.waitForClient(view->session()->CTRL));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->linkIsUp(); }));
    }

    // Sends controller bytes holding `messages` whole messages and waits until the window has
    // handled them (with 0: until the bytes have been read).
    void deliver(const QByteArray &bytes, int messages = 1) {
        int whole = 0, reads = 0;
        const auto a = QObject::connect(view->session()->CTRL, &ipconnect::TTCP_Client::received,
                                        [&] { ++whole; });
        const auto b = QObject::connect(view->session()->CTRL, &ipconnect::TTCP_Client::dataArrived,
                                        [&] { ++reads; });
        ctrl.send(bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages ? whole >= messages : reads > 0; }));
        QObject::disconnect(a);
        QObject::disconnect(b);
        // The fields follow within one refresh of the display.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->displayPending(); }));
    }

    ScriptedController ctrl;
    std::unique_ptr<TApp_Windows> windows;
    TMain_View *view = nullptr;
    QStringList sounds;
};
