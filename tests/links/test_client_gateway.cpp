// The client gateway without any window, on simulated time against a loopback controller: the
// planetarium server's go-tos reach the controller through it, and its rules about clients
// hold (released on disconnect and on silence, pulses that end on time, the emergency stop
// refusing motion, a stop from anywhere overriding every client).
#include "frame/button_flags.h"
#include "frame/clock.h"
#include "frame/params.h"
#include "links/client_gateway.h"
#include "links/ctrl_session.h"
#include "session_peer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ctrl_session;
namespace cp = ctrl_protocol;
using signals_::BLEFT;
using signals_::BRIGHT;
using signals_::BUP;

namespace {

class GatewayTest : public ::testing::Test {
public:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(peer.port()));
        params::SET_PARAM("TCP_Server", "Off");
        session.report = [this](const QString &text) { errors << text; };
        session.scanPlan = nullptr; // never probe a real network
        // The controller's own watchdog stays out of the way of the clients' rules.
        session.watchdog.silent = 600000;
        session.watchdog.drop = 1200000;
    }
    void TearDown() override { EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString(); }

    // The planetarium server on a port of its own, for 127.0.0.1, and the controller connected.
    void servePlanetarium() {
        params::SET_PARAM("TCP_Server", "On");
        params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
        params::SET_PARAM("TCP_Clients", "127.0.0.1");
        connectNow();
        ASSERT_TRUE(session.STELL && session.STELL->listening());
    }
    // A planetarium's go-to: 20 bytes, RA and Dec (8 bytes, as hex) at offset 12.
    static QByteArray goToRequest(const char *position) {
        QByteArray request(20, '\0');
        request[0] = 20;
        request.replace(12, 8, QByteArray::fromHex(position));
        return request;
    }
    void connectNow() {
        session.startWithoutCycle();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            session.tick();
            QCoreApplication::processEvents();
            return session.linkIsUp() && peer.socket;
        }));
    }
    // Moves the simulated clock in 10 ms steps, as the cycle ticks.
    void advance(qint64 ms) {
        for (; ms > 0; ms -= 10) {
            clock.advance(std::min<qint64>(ms, 10));
            session.tick();
        }
        QCoreApplication::processEvents();
    }
    // The next n bytes the controller got, as hex (what there was, when fewer came).
    QByteArray take(int n = 20) {
        if (!QTest::qWaitFor([&] { return peer.received.size() >= n; }, 2000))
            return peer.received.toHex();
        const QByteArray head = peer.received.left(n);
        peer.received.remove(0, n);
        return head.toHex();
    }
    bool nothingMore() {
        QTest::qWait(30);
        return peer.received.isEmpty();
    }
    static QByteArray buttons(quint16 bits, int speed) {
        return cp::encodeButtons(bits, quint16(speed)).toHex();
    }
    static ClientRequest motion(RequestKind kind, quint16 direction, int speed = 2,
                                int durationMs = 0) {
        ClientRequest request;
        request.kind = kind;
        request.direction = direction;
        request.speed = speed;
        request.durationMs = durationMs;
        return request;
    }

    clock_::ManualClock clock;
    Peer peer;
    CtrlSession session{clock};
    ClientGateway gateway{session};
    QStringList errors;
    const ClientOrigin phone{"LX200", "192.168.1.33", newClientId()};
    const ClientOrigin laptop{"LX200", "192.168.1.40", newClientId()};
};

} // namespace

// A planetarium client's go-to reaches the controller through the gateway with nothing but the
// session built: the same angles on the wire, and the gateway names the client.
TEST_F(GatewayTest, PlanetariumGoToReachesTheControllerWithoutAnyWindow) {
    ASSERT_NO_FATAL_FAILURE(servePlanetarium());
    QSignalSpy handled(&gateway, &ClientGateway::requestHandled);
    QSignalSpy sent(&gateway, &ClientGateway::goToSent);
    QTcpSocket planetarium;
    planetarium.connectToHost(QHostAddress::LocalHost, session.STELL->serverPort());
    ASSERT_TRUE(planetarium.waitForConnected(5000));
    planetarium.write(goToRequest("00000040398ee3f8")); // 6h, -10 deg
    const QByteArray wire = QByteArray::fromHex(take());
    EXPECT_EQ(cp::msgType(wire), cp::MT_POSITION);
    EXPECT_EQ(wire.mid(12, 8).toHex(), "00000040398ee3f8");
    ASSERT_EQ(handled.count(), 1);
    const auto origin = handled.at(0).at(0).value<ClientOrigin>();
    EXPECT_EQ(origin.protocol, "Stellarium");
    EXPECT_EQ(origin.address, "127.0.0.1");
    EXPECT_NE(origin.clientId, 0u);
    EXPECT_EQ(handled.at(0).at(2).value<GatewayResult>().sent, TSendResult::SENT);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_NEAR(sent.at(0).at(1).toDouble(), 324000, 0.1);
}

// A flood of 1,000 connections that never say anything, then a real planetarium: it is
// served and its go-to reaches the controller (the cap replaces the quietest client).
TEST_F(GatewayTest, APlanetariumIsServedRightAfterAFloodOfSilentClients) {
    ASSERT_NO_FATAL_FAILURE(servePlanetarium());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(session.STELL->serverPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> flood;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        flood.push_back(fd);
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    // Every connection has been taken by the server: all but the last few it serves are
    // dropped again.
    const auto dropped = [&] {
        int count = 0;
        for (int fd : flood) {
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            count += (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dropped() >= 1000 - ipconnect::TTCP_SERVER::MAX_CLIENTS; }, 30000));
    QTcpSocket planetarium;
    planetarium.connectToHost(QHostAddress::LocalHost, session.STELL->serverPort());
    ASSERT_TRUE(planetarium.waitForConnected(5000));
    planetarium.write(goToRequest("00000080000000e0")); // 12h, -45 deg
    const QByteArray wire = QByteArray::fromHex(take());
    EXPECT_EQ(wire.mid(12, 8).toHex(), "00000080000000e0");
    EXPECT_EQ(planetarium.state(), QAbstractSocket::ConnectedState);
    for (int fd : flood)
        ::close(fd);
}

// What each client holds ends with it: its release, its disconnection, its silence, its
// pulse's time; another client's directions stay.
TEST_F(GatewayTest, EveryClientsMotionEndsWithTheClient) {
    connectNow();
    const struct Case {
        const char *what;
        std::function<void(GatewayTest &)> end;
    } cases[] = {
        {"release",
         [](GatewayTest &t) { t.gateway.submit(t.phone, motion(RequestKind::Release, BUP)); }},
        {"gone", [](GatewayTest &t) { t.gateway.clientGone(t.phone); }},
        // 3 s after the phone's press, 40 ms after the laptop's last poll.
        {"silent", [](GatewayTest &t) { t.advance(40); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gateway.submit(laptop, motion(RequestKind::Press, BRIGHT));
        EXPECT_EQ(take(), buttons(BRIGHT, 2));
        gateway.submit(phone, motion(RequestKind::Press, BUP));
        EXPECT_EQ(take(), buttons(BRIGHT | BUP, 2));
        EXPECT_EQ(gateway.heldBy(phone.clientId), BUP);
        if (std::string(c.what) == "silent") {
            // Polls keep the laptop alive; the phone says nothing.
            for (int i = 0; i < 3; ++i) {
                advance(ClientGateway::SILENT_MS / 3 - 10);
                EXPECT_TRUE(nothingMore());
                gateway.noteActivity(laptop);
            }
        }
        c.end(*this);
        EXPECT_EQ(take(), buttons(BRIGHT, 2)) << "the laptop's direction stays";
        EXPECT_EQ(gateway.heldBy(phone.clientId), 0);
        EXPECT_EQ(gateway.heldBy(laptop.clientId), BRIGHT);
        gateway.submit(laptop, motion(RequestKind::Release, BRIGHT));
        take();
        EXPECT_TRUE(nothingMore());
    }
}

TEST_F(GatewayTest, APulseEndsOnTimeAndAtOnceWhenItsClientGoes) {
    connectNow();
    QSignalSpy handled(&gateway, &ClientGateway::requestHandled);
    gateway.submit(phone, motion(RequestKind::Pulse, BLEFT, 3, 250));
    EXPECT_EQ(take(), buttons(BLEFT, ClientGateway::PULSE_SPEED)) << "at the slowest speed";
    advance(240);
    EXPECT_TRUE(nothingMore());
    advance(10);
    EXPECT_EQ(take(), buttons(0, ClientGateway::PULSE_SPEED));
    EXPECT_EQ(handled.last().at(2).value<GatewayResult>().note, "pulse ended");

    // A long pulse whose client disconnects is released then, not at its end.
    gateway.submit(phone, motion(RequestKind::Pulse, BLEFT, 1, 5000));
    take();
    advance(100);
    gateway.clientGone(phone);
    EXPECT_EQ(take(), buttons(0, ClientGateway::PULSE_SPEED));
    advance(6000);
    EXPECT_TRUE(nothingMore());
}

// While the emergency stop is latched, what would move the mount is refused with a reason the
// app can show; stops and releases still go out.
TEST_F(GatewayTest, TheLatchedEmergencyStopRefusesMotionWithAReason) {
    connectNow();
    session.emergency(true);
    take();
    ClientRequest goTo;
    goTo.kind = RequestKind::GoTo;
    goTo.ra = 3600;
    const ClientRequest refusedOnes[] = {
        goTo, motion(RequestKind::Press, BUP), motion(RequestKind::Pulse, BUP, 1, 500),
        motion(RequestKind::Park, 0), motion(RequestKind::Unpark, 0)};
    for (const ClientRequest &request : refusedOnes) {
        SCOPED_TRACE(int(request.kind));
        const GatewayResult result = gateway.submit(phone, request);
        EXPECT_EQ(result.sent, TSendResult::REFUSED);
        EXPECT_EQ(result.reason, "emergency stop");
        EXPECT_FALSE(result.accepted());
    }
    EXPECT_TRUE(nothingMore());
    EXPECT_TRUE(gateway.submit(phone, motion(RequestKind::Stop, 0)).accepted());
    EXPECT_EQ(take(), buttons(signals_::BSTOP, 0));
    EXPECT_TRUE(gateway.submit(phone, motion(RequestKind::Release, BUP)).accepted());
    EXPECT_EQ(take(), buttons(0, 2));
}

// A stop from the console's window or from any client, and the emergency stop, release every
// client's directions: none of them starts again with the next press.
TEST_F(GatewayTest, AnyStopOverridesEveryClient) {
    connectNow();
    const struct {
        const char *what;
        std::function<void(GatewayTest &)> stop;
        QByteArray bytes;
    } cases[] = {
        {"window", [](GatewayTest &t) { t.session.stop(); }, buttons(signals_::BSTOP, 0)},
        {"client", [](GatewayTest &t) { t.gateway.submit(t.laptop, motion(RequestKind::Stop, 0)); },
         buttons(signals_::BSTOP, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gateway.submit(phone, motion(RequestKind::Press, BUP));
        gateway.submit(laptop, motion(RequestKind::Pulse, BRIGHT, 1, 5000));
        take(40);
        c.stop(*this);
        EXPECT_EQ(take(), c.bytes);
        EXPECT_EQ(take(), buttons(0, ClientGateway::PULSE_SPEED));
        EXPECT_EQ(gateway.heldBy(phone.clientId) | gateway.heldBy(laptop.clientId), 0);
        EXPECT_EQ(session.heldDirections(), 0);
        advance(6000);
        EXPECT_TRUE(nothingMore()) << "the pulse has no end left to send";
    }
    gateway.submit(phone, motion(RequestKind::Press, BUP));
    take();
    session.emergency(true);
    take();
    EXPECT_EQ(take(), buttons(0, ClientGateway::PULSE_SPEED));
}
