// The controller session without any window, against loopback peers on ports the system
// chooses: framing into typed signals, forwarding to planetarium clients, the reconnection
// cycle and the link signals.
#include "frame/params.h"
#include "frame/platform.h"
#include "link_spy.h"
#include "links/ctrl_session.h"
#include "session_peer.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ctrl_session;
namespace cp = ctrl_protocol;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(peer.server.serverPort()));
        params::SET_PARAM("TCP_Server", "Off");
        session.report = [this](const QString &text) { errors << text; };
        session.scanPlan = nullptr; // never probe a real network
    }
    void connectNow() {
        session.startWithoutCycle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.linkIsUp() && peer.socket; }));
    }
    // Ticks every 10 ms, as the periodic cycle does, for the given time.
    void tickFor(int ms) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] { session.tick(); });
        timer.start(10);
        QTest::qWait(ms);
    }

    Peer peer;
    CtrlSession session;
    QStringList errors;
};

} // namespace

TEST_F(SessionTest, MessagesInPiecesAndTogetherAreHandledOnceEachAndTyped) {
    connectNow(); // the peer's greeting is in
    QSignalSpy positions(&session, &CtrlSession::position);
    QSignalSpy alerts(&session, &CtrlSession::alert);
    QSignalSpy io(&session, &CtrlSession::ioReport);
    QSignalSpy emergency(&session, &CtrlSession::emergencyReported);
    QSignalSpy param(&session, &CtrlSession::paramPacket);
    QSignalSpy lst(&session, &CtrlSession::siderealTime);

    const QByteArray position = cp::encodePosition(54000, 648000, 3600, cp::CTRL_TRACKING);
    // A report in three pieces.
    peer.send(position.left(5));
    QTest::qWait(20);
    peer.send(position.mid(5, 10));
    QTest::qWait(20);
    peer.send(position.mid(15));
    ASSERT_TRUE(positions.wait(2000) || positions.count() == 1);
    EXPECT_EQ(positions.count(), 1);
    EXPECT_DOUBLE_EQ(session.LSTM(), 54000);

    // Every other kind, all in one write, plus a report with an unusable state.
    const QByteArray all = cp::encodeAlert(cp::MSG_LOCK, cp::MSG_LOCK) +
                           cp::encodeIoReport(2, 0x0f) + cp::encodeEmergencyState(1) +
                           cp::ctrlTextPackets("a = 1\n").first() + cp::encodeCtrlParamEnd() +
                           cp::encodePosition(108000, 0, 0, 99) +
                           cp::encodeAlert(cp::MSG_EXT, 0, cp::MSG_EXT_EMR);
    peer.send(all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.count() == 2; }));
    EXPECT_EQ(positions.count(), 1); // state 99 is refused ...
    EXPECT_EQ(lst.count(), 2);       // ... but its sidereal time is kept
    EXPECT_DOUBLE_EQ(session.LSTM(), 108000);
    ASSERT_EQ(io.count(), 1);
    EXPECT_EQ(io.at(0).at(0).value<quint16>(), 2);
    EXPECT_EQ(io.at(0).at(1).value<quint16>(), 0x0f);
    // The emergency state message, then the emergency alert extension.
    ASSERT_EQ(emergency.count(), 2);
    EXPECT_EQ(emergency.at(0).at(0).toInt(), 1);
    EXPECT_EQ(param.count(), 2);
    EXPECT_EQ(alerts.at(0).at(0).value<cp::TAlert>().flags, cp::MSG_LOCK);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SessionTest, ReportsGoToEveryPlanetariumClientByteForByte) {
    params::SET_PARAM("TCP_Server", "On");
    params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
    params::SET_PARAM("TCP_Clients", "127.0.0.1");
    connectNow();
    ASSERT_TRUE(session.STELL);
    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, session.STELL->serverPort());
    b.connectToHost(QHostAddress::LocalHost, session.STELL->serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.STELL->CONNECTIONCOUNT == 2; }));

    const QByteArray reports = cp::encodePosition(54000, 648000, 162000, cp::CTRL_TRACKING) +
                               cp::encodeAlert(cp::MSG_SUN, 1) +
                               cp::encodePosition(108000, 1000, -3600, cp::CTRL_POINTING);
    peer.send(reports);
    QByteArray gotA, gotB;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        gotA += a.readAll();
        gotB += b.readAll();
        return gotA.size() >= 48 && gotB.size() >= 48;
    }));
    const QByteArray positionsOnly = reports.left(24) + reports.mid(48);
    EXPECT_EQ(gotA.toHex(), positionsOnly.toHex());
    EXPECT_EQ(gotB.toHex(), positionsOnly.toHex());

    // A planetarium go-to becomes a typed request.
    QSignalSpy go(&session, &CtrlSession::planetariumGoto);
    QByteArray request(20, '\0');
    request[0] = 20;
    request[15] = 0x40; // RA a quarter circle
    a.write(request);
    ASSERT_TRUE(go.wait(2000));
    EXPECT_DOUBLE_EQ(go.at(0).at(0).toDouble(), 324000);
}

TEST_F(SessionTest, AttemptsBackOffWhileThePeerRefusesOrHangsUp) {
    // Closed port: attempts one after another with a growing pause (0.1, 0.2, 0.4, 0.8 s), on
    // the same client, instead of one every tick.
    params::SET_PARAM("TCP_Remote_Port", QString::number(closedPort()));
    QSignalSpy clients(&session, &CtrlSession::clientChanged);
    session.startWithoutCycle();
    const QPointer<ipconnect::TTCP_Client> client = session.CTRL;
    tickFor(2000);
    EXPECT_GE(client->attempts, 3);
    EXPECT_LE(client->attempts, 8);
    EXPECT_EQ(session.CTRL, client);
    EXPECT_EQ(clients.count(), 1);
    EXPECT_FALSE(session.linkIsUp());

    // A peer that accepts and closes before it says anything: never live, and not asked again
    // and again either. The new address gets a new client.
    peer.closeAtOnce = true;
    params::SET_PARAM("TCP_Remote_Port", QString::number(peer.server.serverPort()));
    tickFor(2000);
    EXPECT_EQ(clients.count(), 2);
    EXPECT_GE(peer.accepted, 3);
    EXPECT_LE(peer.accepted, 8);
    EXPECT_FALSE(session.linkIsUp());
}

TEST_F(SessionTest, OneConnectionToARunningControllerAndLinkSignals) {
    mrtest::LinkSpy up(session, mrtest::LinkSpy::Up);
    mrtest::LinkSpy down(session, mrtest::LinkSpy::Down);
    session.startWithoutCycle();
    EXPECT_EQ(down.count(), 1); // down until it stands
    tickFor(300);
    EXPECT_TRUE(session.linkIsUp());
    EXPECT_EQ(peer.accepted, 1);
    EXPECT_EQ(up.count(), 1);

    // The controller goes away: reconnected at once.
    peer.socket->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() == 2; }));
    tickFor(100);
    EXPECT_EQ(peer.accepted, 2);
    EXPECT_EQ(up.count(), 2);
}

// Numeric IPv4 and IPv6 addresses and a host name all reach the controller; a name is looked
// up in the background, once per attempt.
TEST_F(SessionTest, AddressesAndNamesReachTheController) {
    QTcpServer v6;
    const bool haveV6 = v6.listen(QHostAddress::LocalHostIPv6, 0);
    struct Case {
        const char *host;
        quint16 port;
    };
    QList<Case> cases{{"127.0.0.1", peer.port()}, {"localhost", peer.port()}};
    if (haveV6)
        cases.append({"::1", v6.serverPort()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        CtrlSession own;
        own.useController(c.host, c.port);
        own.startWithoutCycle();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { own.tick(); });
        timer.start(10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return own.connectionStands(); }, 5000));
        EXPECT_EQ(own.CTRL->attempts, 1);
    }
}

TEST(SelfConnection, ASocketThatMetItselfIsRecognised) {
    // Simultaneous open: a socket bound to a port and connected to that same port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
    EXPECT_TRUE(platform::connectedToItself(fd));
    ::close(fd);

    Peer peer;
    const QHostAddress host(QHostAddress::LocalHost);
    qintptr other = -1;
    auto state = platform::startConnect(host, peer.port(), other);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        state = platform::connectState(other, host, peer.port());
        return state != platform::TConnectState::PENDING;
    }));
    EXPECT_EQ(state, platform::TConnectState::CONNECTED);
    EXPECT_FALSE(platform::connectedToItself(other));
    platform::closeHandle(other);
}
