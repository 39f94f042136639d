// Connection attempts as the periodic cycle makes them, against loopback listeners on ports the
// system chooses: the socket of a refused attempt serves the next attempt, an abandoned attempt
// never reaches the controller later, and a restarted attempt's connection is taken by
// POLL_CONNECT together with the bytes handed over while it was under way.
#include "frame/platform.h"
#include "links/ipconnect.h"
#include "session_peer.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::TConnectState;

namespace {

const QHostAddress LOOPBACK(QHostAddress::LocalHost);

// Starts an attempt on `handle` and asks until it has an answer (loopback answers within
// milliseconds).
TConnectState attempt(qintptr &handle, quint16 port) {
    TConnectState state = platform::startConnect(LOOPBACK, port, handle);
    if (state != TConnectState::PENDING)
        return state;
    const bool answered = QTest::qWaitFor(
        [&] {
            state = platform::connectState(handle, LOOPBACK, port);
            return state != TConnectState::PENDING;
        },
        2000);
    return answered ? state : TConnectState::PENDING;
}

// What arrives on a connected descriptor within two seconds, up to `size` bytes.
QByteArray receive(int fd, int size) {
    QByteArray got;
    pollfd entry{fd, POLLIN, 0};
    while (got.size() < size && ::poll(&entry, 1, 2000) == 1) {
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

} // namespace

TEST(ConnectAttempts, ARefusedAttemptsSocketServesTheNextAttemptWithoutItsError) {
    const quint16 port = closedPort();
    qintptr handle = -1;
    EXPECT_EQ(attempt(handle, port), TConnectState::FAILED);
    ASSERT_GE(handle, 0);
    const qintptr refused = handle;

    // The controller comes up: the next attempt reaches it, and the refusal is not reported
    // again on the connection.
    QTcpServer controller;
    ASSERT_TRUE(controller.listen(LOOPBACK, port));
    ASSERT_EQ(attempt(handle, port), TConnectState::CONNECTED);
#if defined(Q_OS_LINUX)
    EXPECT_EQ(handle, refused);
#endif
    EXPECT_FALSE(platform::connectedToItself(handle));
    ASSERT_TRUE(controller.waitForNewConnection(2000));
    QTcpSocket *peer = controller.nextPendingConnection();
    ASSERT_EQ(::send(int(handle), "ping", 4, MSG_NOSIGNAL), 4);
    ASSERT_TRUE(peer->bytesAvailable() >= 4 || peer->waitForReadyRead(2000));
    EXPECT_EQ(peer->readAll(), "ping");
    platform::closeHandle(handle);
}

TEST(ConnectAttempts, AbandonedAttemptsNeverArriveAndARestartedOneIsTakenByThePoll) {
    FullController controller;
    ipconnect::TTCP_Client client("127.0.0.1", controller.port);
    QSignalSpy connected(&client, &ipconnect::TTCP_Client::connectedEvent);
    // Ticks without an answer; bytes handed over meanwhile go with the abandoned attempt.
    for (int tick = 0; tick < 5; ++tick) {
        QTest::qWait(10);
        EXPECT_FALSE(client.pollConnect());
        EXPECT_TRUE(client.connecting());
        EXPECT_TRUE(client.sendDirect("stale", 5));
        client.restart();
    }
    EXPECT_EQ(client.attempts, 6);

    // Room in the queue: the attempt made now is answered and taken by the next poll, with the
    // bytes handed over while it was under way.
    EXPECT_EQ(controller.acceptAll(), 1); // the connection that filled the queue
    client.restart();
    EXPECT_TRUE(client.sendDirect("fresh", 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.pollConnect(); }, 2000));
    EXPECT_EQ(connected.count(), 1);
    const int accepted = controller.accept();
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(receive(accepted, 5), "fresh");
    ::close(accepted);

    // Past the first repetition of a connection request (1 s), no abandoned attempt arrives.
    QTest::qWait(1300);
    EXPECT_EQ(controller.acceptAll(), 0);
    EXPECT_EQ(client.attempts, 7);
}
