// The stalling relay on its own, on loopback: it relays both ways; stalled, it holds every byte
// of the connections it had without closing them, while a new connection is relayed at once;
// healed, it delivers what it held in order, and a side that ended during the stall ends the
// other one only after the bytes it sent before.
#include "stall_proxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>

using mrtest::StallProxy;

namespace {

const QHostAddress LOOPBACK(QHostAddress::LocalHost);
constexpr int WAIT_MS = 5000;

// A client connected through the relay, and the target's socket for it.
struct Ends {
    std::unique_ptr<QTcpSocket> client;
    QTcpSocket *far = nullptr;
};

// A target on loopback and the relay in front of it, listening.
struct Relayed {
    Relayed() : proxy(LOOPBACK, (target.listen(LOOPBACK, 0), target.serverPort())) {
        listening = proxy.listen();
    }

    Ends connectClient() {
        Ends ends{std::make_unique<QTcpSocket>()};
        ends.client->connectToHost(LOOPBACK, proxy.port());
        (void)QTest::qWaitFor(
            [&] {
                if (!ends.far)
                    ends.far = target.nextPendingConnection();
                return ends.far && ends.client->state() == QAbstractSocket::ConnectedState;
            },
            WAIT_MS);
        return ends;
    }

    QTcpServer target;
    StallProxy proxy;
    bool listening = false;
};

// What arrives on a socket until it holds `size` bytes or the wait ends.
QByteArray receive(QTcpSocket &socket, qsizetype size, int ms = WAIT_MS) {
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += socket.readAll();
            return got.size() >= size;
        },
        ms);
    return got;
}

} // namespace

TEST(StallProxy, HoldsBothWaysWhileStalledRelaysNewConnectionsAndDeliversInOrderOnHeal) {
    Relayed relayed;
    ASSERT_TRUE(relayed.listening);
    const Ends first = relayed.connectClient();
    ASSERT_TRUE(first.far);
    QTcpSocket *client = first.client.get();
    QTcpSocket *far = first.far;
    client->write("hello");
    EXPECT_EQ(receive(*far, 5), "hello");
    far->write("back");
    EXPECT_EQ(receive(*client, 4), "back");

    relayed.proxy.stall();
    client->write("one ");
    client->flush();
    client->write("two");
    far->write("held");
    EXPECT_EQ(receive(*far, 1, 300), "");
    EXPECT_EQ(receive(*client, 1, 1), "");
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(far->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(relayed.proxy.reports().at(0).held, 11);

    const Ends second = relayed.connectClient();
    ASSERT_TRUE(second.far);
    second.client->write("fresh");
    EXPECT_EQ(receive(*second.far, 5), "fresh");

    relayed.proxy.heal();
    EXPECT_EQ(receive(*far, 7), "one two");
    EXPECT_EQ(receive(*client, 4), "held");
    const StallProxy::Report report = relayed.proxy.reports().at(0);
    EXPECT_FALSE(report.stalled);
    EXPECT_EQ(report.held, 0);
    EXPECT_EQ(report.toTarget, 12);
    EXPECT_EQ(report.toClient, 8);
    EXPECT_EQ(report.client, StallProxy::End::Open);
    EXPECT_EQ(relayed.proxy.reports().size(), 2u);
}

TEST(StallProxy, ASideThatEndsDuringTheStallEndsTheOtherAfterWhatItSentBefore) {
    const struct {
        const char *name;
        bool reset;
        StallProxy::End end;
    } cases[] = {{"reset", true, StallProxy::End::Reset},
                 {"close", false, StallProxy::End::Closed}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Relayed relayed;
        ASSERT_TRUE(relayed.listening);
        const Ends ends = relayed.connectClient();
        ASSERT_TRUE(ends.far);
        QTcpSocket *client = ends.client.get();
        QTcpSocket *far = ends.far;
        QAbstractSocket::SocketError farError = QAbstractSocket::UnknownSocketError;
        QObject::connect(far, &QTcpSocket::errorOccurred,
                         [&](QAbstractSocket::SocketError e) { farError = e; });
        relayed.proxy.stall();
        client->write("late");
        ASSERT_TRUE(QTest::qWaitFor([&] { return relayed.proxy.reports().at(0).held == 4; }));
        if (c.reset) {
            const linger abortive{1, 0};
            ::setsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                         sizeof abortive);
            client->abort();
        } else
            client->disconnectFromHost();
        ASSERT_TRUE(QTest::qWaitFor([&] { return relayed.proxy.reports().at(0).client == c.end; }));
        QTest::qWait(200);
        EXPECT_EQ(far->state(), QAbstractSocket::ConnectedState) << "the end is held too";
        EXPECT_EQ(far->bytesAvailable(), 0);

        relayed.proxy.heal();
        EXPECT_EQ(receive(*far, 4), "late");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return far->state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
        EXPECT_EQ(farError, QAbstractSocket::RemoteHostClosedError);
    }
}
