// The session's promises to the operator, on simulated time against loopback peers: a link
// that carries nothing is found out and dropped with a reset; while the controller is silent
// only what stops the mount goes out; a held direction never outlives the link; the emergency
// stop shows as done only when the controller says so; the scan keeps its probes out of the
// parameter store.
#include "frame/button_flags.h"
#include "frame/clock.h"
#include "frame/params.h"
#include "link_spy.h"
#include "links/ctrl_session.h"
#include "loopback_plan.h"
#include "quiet_message.h"
#include "session_peer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ctrl_session;
namespace cp = ctrl_protocol;

namespace {

class SessionRules : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        pointAt(peer.port());
        params::SET_PARAM("TCP_Server", "Off");
        session.report = [this](const QString &text) { errors << text; };
        session.scanPlan = nullptr; // never probe a real network
    }
    void pointAt(quint16 port) {
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(port));
    }
    // Ticks (without moving the clock) until the condition holds.
    bool tickUntil(const std::function<bool()> &done) {
        return QTest::qWaitFor([&] {
            session.tick();
            QCoreApplication::processEvents();
            return done();
        });
    }
    void connectNow() {
        session.startWithoutCycle();
        ASSERT_TRUE(tickUntil([&] { return session.linkIsUp() && peer.socket; }));
    }
    // Moves the simulated clock in steps of at most 100 ms, ticking after each.
    void advance(qint64 ms) {
        while (ms > 0) {
            const qint64 step = std::min<qint64>(ms, 100);
            clock.advance(step);
            ms -= step;
            session.tick();
        }
        QCoreApplication::processEvents();
    }
    // The peer reports a position and the session has read it.
    void report(int state = cp::CTRL_TRACKING) {
        QSignalSpy positions(&session, &CtrlSession::position);
        peer.send(cp::encodePosition(0, 0, 0, state));
        ASSERT_TRUE(positions.wait(2000));
    }
    QByteArray takeFromPeer(int n) {
        if (!QTest::qWaitFor([&] { return peer.received.size() >= n; }, 2000))
            return peer.received.toHex();
        const QByteArray head = peer.received.left(n);
        peer.received.remove(0, n);
        return head.toHex();
    }

    clock_::ManualClock clock;
    Peer peer;
    CtrlSession session{clock};
    QStringList errors;
};

QByteArray emergencyMessage(bool stop) {
    QByteArray message = cp::encodeEmergency(stop);
    cp::puT16(message, 6, stop ? 1 : 0);
    return message;
}

} // namespace

// A link that carries nothing is "not responding" after 3 s (or three usual gaps between
// reports) and dropped after 10 s, since it was made or since its last message.
TEST_F(SessionRules, SilentLinkIsNotRespondingThenDroppedWithTheShippedTimes) {
    EXPECT_EQ(session.watchdog.silent, 3000);
    EXPECT_EQ(session.watchdog.drop, 10000);
    struct Case {
        const char *what;
        int reportFor; // ms of reports before the silence
        int gap;       // ms between reports
        int silentAt, dropAt;
    };
    const Case cases[] = {{"accepts, then sends nothing", 0, 0, 3000, 10000},
                          {"silent after 5 s of reports", 5000, 100, 3000, 10000},
                          {"silent after 9 s of reports", 9000, 500, 3000, 10000},
                          {"a slow reporter", 10000, 2000, 6000, 20000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        peer.received.clear();
        connectNow();
        const int accepted = peer.accepted;
        for (int t = 0; t < c.reportFor; t += c.gap) {
            advance(c.gap);
            report();
        }
        mrtest::LinkSpy down(session, mrtest::LinkSpy::Down);
        advance(c.silentAt - 1);
        EXPECT_EQ(session.linkState(), LinkState::Connected);
        advance(1);
        EXPECT_EQ(session.linkState(), LinkState::NotResponding);
        advance(c.dropAt - c.silentAt - 1);
        EXPECT_TRUE(session.linkIsUp());
        advance(1);
        EXPECT_EQ(down.count(), 1);
        EXPECT_EQ(session.linkState(), LinkState::NotConnected);
        // The peer sees a reset, and the session tries afresh.
        QPointer<QTcpSocket> old = peer.socket;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !old || old->state() == QAbstractSocket::UnconnectedState; }, 2000));
        ASSERT_TRUE(tickUntil([&] { return peer.accepted == accepted + 1; }));
    }
}

// While the controller is silent, what could move the mount later is refused and nothing of
// it reaches the wire; Stop, a release and the emergency stop go out at once.
TEST_F(SessionRules, OnlyWhatStopsTheMountGoesToASilentController) {
    connectNow();
    report();
    advance(3000);
    ASSERT_EQ(session.linkState(), LinkState::NotResponding);
    using Command = std::function<TSendResult()>;
    const std::pair<const char *, Command> refused[] = {
        {"goTo", [&] { return session.goTo(54000, 0); }},
        {"planetariumGoTo", [&] { return session.planetariumGoTo(54000, 0); }},
        {"track", [&] { return session.track(); }},
        {"park", [&] { return session.park(); }},
        {"unpark", [&] { return session.unpark(); }},
        {"flip", [&] { return session.flip(); }},
        {"unflip", [&] { return session.unflip(); }},
        {"calibrate", [&] { return session.calibrate(54000, 0); }},
        {"calibrateReference", [&] { return session.calibrateReference(); }},
        {"press", [&] { return session.press(signals_::BLEFT, 2); }}};
    for (const auto &[name, command] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(command(), TSendResult::NotResponding);
    }
    EXPECT_EQ(session.heldDirections(), 0);

    EXPECT_EQ(session.stop(), TSendResult::SENT);
    EXPECT_EQ(session.release(signals_::BLEFT, 2), TSendResult::SENT);
    session.emergency(true);
    EXPECT_FALSE(session.emergencyIsPending());
    const QByteArray expected =
        cp::encodeButtons(signals_::BSTOP, 0) + cp::encodeButtons(0, 2) + emergencyMessage(true);
    EXPECT_EQ(takeFromPeer(int(expected.size())), expected.toHex());
    QTest::qWait(20);
    EXPECT_TRUE(peer.received.isEmpty()); // nothing refused was sent after all
}

// A direction held when the controller falls silent or the link drops counts as released;
// a silent controller is told so.
TEST_F(SessionRules, HeldDirectionsDoNotOutliveTheLink) {
    connectNow();
    report();
    EXPECT_EQ(session.press(signals_::BLEFT, 3), TSendResult::SENT);
    EXPECT_EQ(session.press(signals_::BUP, 3), TSendResult::SENT);
    EXPECT_EQ(takeFromPeer(40), (cp::encodeButtons(signals_::BLEFT, 3) +
                                 cp::encodeButtons(signals_::BLEFT | signals_::BUP, 3))
                                    .toHex());
    advance(3000);
    EXPECT_EQ(session.heldDirections(), 0);
    EXPECT_EQ(takeFromPeer(20), cp::encodeButtons(0, 3).toHex());

    // Back, a press, the window loses the keys: released once.
    report();
    ASSERT_EQ(session.linkState(), LinkState::Connected);
    session.press(signals_::BRIGHT, 1);
    EXPECT_EQ(takeFromPeer(20), cp::encodeButtons(signals_::BRIGHT, 1).toHex());
    session.releaseAll();
    session.releaseAll();
    EXPECT_EQ(takeFromPeer(20), cp::encodeButtons(0, 1).toHex());

    // Held when the link drops: the next press starts from nothing.
    session.press(signals_::BDOWN, 1);
    takeFromPeer(20);
    peer.socket->abort();
    ASSERT_TRUE(tickUntil([&] { return !session.linkIsUp(); }));
    EXPECT_EQ(session.heldDirections(), 0);
}

// The emergency stop and its release: written at once even to a silent controller, kept for
// the next connection while the link is down (and then its very first message), and shown as
// done only once the controller reports it.
TEST_F(SessionRules, EmergencyStopIsConfirmedByTheControllerAlone) {
    QSignalSpy states(&session, &CtrlSession::emergencyStateChanged);
    connectNow();
    session.emergency(true);
    EXPECT_EQ(takeFromPeer(20), emergencyMessage(true).toHex());
    advance(5000); // the controller says nothing
    EXPECT_EQ(session.emergencyState(), EmergencyState::StopWaiting);
    peer.send(cp::encodeEmergencyState(1));
    ASSERT_TRUE(tickUntil([&] { return session.emergencyState() == EmergencyState::Stopped; }));

    // The release, given while the link is down, is the first message of the next connection.
    peer.socket->abort();
    ASSERT_TRUE(tickUntil([&] { return !session.linkIsUp(); }));
    session.emergency(false);
    EXPECT_TRUE(session.emergencyIsPending());
    EXPECT_EQ(session.emergencyState(), EmergencyState::ReleaseWaiting);
    peer.received.clear();
    ASSERT_TRUE(tickUntil([&] { return session.linkIsUp(); }));
    session.track();
    EXPECT_EQ(takeFromPeer(20), emergencyMessage(false).toHex());
    EXPECT_FALSE(session.emergencyIsPending());
    // A report that crossed the release on the way does not undo it.
    peer.send(cp::encodeEmergencyState(1));
    peer.send(cp::encodeEmergencyState(0));
    ASSERT_TRUE(tickUntil([&] { return session.emergencyState() == EmergencyState::Released; }));
    EXPECT_EQ(takeFromPeer(20), cp::encodeButtons(signals_::BTRACK, 0).toHex());

    // An emergency the controller reports unasked is answered with the console's stop, once.
    peer.send(cp::encodeEmergencyState(1) + cp::encodeEmergencyState(1));
    ASSERT_TRUE(tickUntil([&] { return session.emergencyState() == EmergencyState::Stopped; }));
    EXPECT_EQ(takeFromPeer(20), emergencyMessage(true).toHex());
    QTest::qWait(20);
    EXPECT_TRUE(peer.received.isEmpty());
    EXPECT_GE(states.count(), 5);
}

// A connection dropped for silence is reset: what was still on its way to a peer that stopped
// reading never arrives after the drop.
TEST_F(SessionRules, NothingWrittenBeforeTheDropReachesThePeerAfterIt) {
    // A peer of its own that reads nothing until the drop, with a small receive window.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const int small = 4096;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    pointAt(ntohs(address.sin_port));
    session.startWithoutCycle();
    int peerFd = -1;
    ASSERT_TRUE(tickUntil([&] {
        if (peerFd < 0) {
            pollfd ready{listener, POLLIN, 0};
            if (::poll(&ready, 1, 0) > 0) {
                peerFd = ::accept(listener, nullptr, nullptr);
                const QByteArray hello = quietMessage();
                ::send(peerFd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL);
            }
        }
        return peerFd >= 0 && session.linkIsUp();
    }));
    // Room in the console's own send queue for everything: what waits there is what a
    // graceful close would still deliver.
    const int large = 1 << 20;
    ::setsockopt(int(session.CTRL->TCP_CLNT->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &large,
                 sizeof large);
    for (int i = 0; i < 3000; ++i)
        session.stop();
    const QByteArray marker = cp::encodeGoto(123456, 65432);
    ASSERT_EQ(session.goTo(123456, 65432), TSendResult::SENT);
    QTest::qWait(50);
    advance(10000);
    ASSERT_FALSE(session.linkIsUp());

    QByteArray got;
    ::fcntl(peerFd, F_SETFL, O_NONBLOCK);
    const bool ended = QTest::qWaitFor([&] {
        char buffer[65536];
        const ssize_t n = ::recv(peerFd, buffer, sizeof buffer, 0);
        if (n > 0)
            got.append(buffer, n);
        return n == 0 || (n < 0 && errno != EAGAIN);
    });
    EXPECT_TRUE(ended);
    EXPECT_LT(got.size(), 3000 * 20);
    EXPECT_FALSE(got.contains(marker));
    ::close(peerFd);
    ::close(listener);
}

// A connection is trusted only once it has delivered a message: before that the link reads
// "not connected", nothing that moves the mount goes into it, but a stop does. One that never
// says anything is dropped after 10 s like a silent one.
TEST_F(SessionRules, AFreshConnectionIsNotLiveUntilItDeliversAMessage) {
    peer.greet = false;
    mrtest::LinkSpy up(session, mrtest::LinkSpy::Up);
    session.startWithoutCycle();
    ASSERT_TRUE(tickUntil([&] { return session.connectionStands() && peer.socket; }));
    advance(5000);
    EXPECT_EQ(session.linkState(), LinkState::NotConnected);
    EXPECT_FALSE(session.responding());
    EXPECT_EQ(session.goTo(54000, 0), TSendResult::NotConnected);
    EXPECT_EQ(session.press(signals_::BUP, 1), TSendResult::NotConnected);
    EXPECT_EQ(session.stop(), TSendResult::SENT);
    EXPECT_EQ(takeFromPeer(20), cp::encodeButtons(signals_::BSTOP, 0).toHex());
    EXPECT_EQ(up.count(), 0);

    advance(5000);
    EXPECT_FALSE(session.connectionStands());
    // The next connection, after a short pause (it never went live), gets the unconfirmed stop
    // first; its first message makes it live.
    peer.received.clear();
    advance(100);
    ASSERT_TRUE(tickUntil([&] { return peer.accepted == 2 && session.connectionStands(); }));
    EXPECT_EQ(takeFromPeer(20), cp::encodeButtons(signals_::BSTOP, 0).toHex());
    report(cp::CTRL_STOP);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(session.linkState(), LinkState::Connected);
    EXPECT_TRUE(session.owed().empty()); // the report shows the mount stopped
}

// What stops the mount is owed until the controller's reports show it taken: given while the
// link black-holes, it goes out again first on every new connection, in the order given.
TEST_F(SessionRules, StopsGivenIntoASilentLinkGoFirstOnEveryNewConnectionUntilTaken) {
    connectNow();
    report();
    ASSERT_EQ(session.press(signals_::BUP, 2), TSendResult::SENT);
    takeFromPeer(20);
    // The path black-holes: the peer stops reporting and what the console writes is lost.
    advance(1000);
    session.emergency(true);
    advance(2000); // silent: the held direction is released, into the void too
    EXPECT_EQ(session.heldDirections(), 0);
    peer.received.clear();
    advance(7000);
    ASSERT_FALSE(session.connectionStands());
    // Given while there is no connection at all: kept.
    EXPECT_EQ(session.stop(), TSendResult::KEPT);

    const QByteArray first =
        emergencyMessage(true) + cp::encodeButtons(0, 2) + cp::encodeButtons(signals_::BSTOP, 0);
    ASSERT_TRUE(tickUntil([&] { return peer.accepted == 2 && session.connectionStands(); }));
    EXPECT_EQ(takeFromPeer(60), first.toHex());
    EXPECT_EQ(session.emergencyState(), EmergencyState::StopWaiting);
    // The controller still reports motion, then falls silent again: all of it is still owed.
    peer.send(cp::encodePosition(0, 0, 0, cp::CTRL_MOVING));
    ASSERT_TRUE(tickUntil([&] { return session.linkIsUp(); }));
    advance(10000);
    ASSERT_TRUE(tickUntil([&] { return peer.accepted == 3 && session.connectionStands(); }));
    EXPECT_EQ(takeFromPeer(60), first.toHex());
    // Its reports show everything taken: nothing is owed, the next connection starts clean.
    peer.send(cp::encodeEmergencyState(1) + cp::encodePosition(0, 0, 0, cp::CTRL_EMERGENCY));
    ASSERT_TRUE(tickUntil([&] { return session.owed().empty(); }));
    EXPECT_EQ(session.emergencyState(), EmergencyState::Stopped);
    peer.socket->abort();
    ASSERT_TRUE(tickUntil([&] { return peer.accepted == 4 && session.linkIsUp(); }));
    QTest::qWait(20);
    EXPECT_TRUE(peer.received.isEmpty());
}

// A report that shows the result of a newer command ends what it supersedes; a release ends
// with the next press, and a stop with a later command once a report followed the stop.
TEST_F(SessionRules, ANewerCommandEndsWhatItSupersedes) {
    connectNow();
    report();
    session.stop();
    EXPECT_TRUE(session.owed().owes(OwedKind::Stop));
    QSignalSpy positions(&session, &CtrlSession::position);
    peer.send(cp::encodePosition(0, 0, 0, cp::CTRL_TRACKING)); // crossed the stop
    ASSERT_TRUE(tickUntil([&] { return positions.count() == 1; }));
    EXPECT_TRUE(session.owed().owes(OwedKind::Stop));
    ASSERT_EQ(session.track(), TSendResult::SENT);
    EXPECT_FALSE(session.owed().owes(OwedKind::Stop)); // tracking now is what was asked

    session.press(signals_::BLEFT, 1);
    session.release(signals_::BLEFT, 1);
    EXPECT_TRUE(session.owed().owes(OwedKind::Release));
    session.press(signals_::BRIGHT, 1);
    EXPECT_FALSE(session.owed().owes(OwedKind::Release));
}

// A command that moves the mount, written into a connection that is then dropped before the
// controller said anything after it, is reported as uncertain, once, and never repeated.
TEST_F(SessionRules, AGoToIntoALinkDroppedAsSilentIsUncertainAndNotRepeated) {
    QSignalSpy uncertain(&session, &CtrlSession::commandUncertain);
    connectNow();
    report();
    ASSERT_EQ(session.goTo(54000, 3600), TSendResult::SENT);
    report(); // the controller said something after it
    advance(1700);
    ASSERT_EQ(session.goTo(108000, 7200), TSendResult::SENT);
    takeFromPeer(40);
    advance(8300);
    ASSERT_FALSE(session.connectionStands());
    EXPECT_EQ(uncertain.count(), 1);
    ASSERT_TRUE(tickUntil([&] { return peer.accepted == 2 && session.linkIsUp(); }));
    QTest::qWait(20);
    EXPECT_TRUE(peer.received.isEmpty());
    peer.socket->abort();
    ASSERT_TRUE(tickUntil([&] { return !session.connectionStands(); }));
    EXPECT_EQ(uncertain.count(), 1);
}

// An attempt runs until the controller answers or the connect timeout passes: a controller
// that takes its time is reached by the first attempt, one that never answers is tried again.
TEST_F(SessionRules, AnAttemptIsGivenItsTimeThenTriedAgain) {
    FullController slow;
    pointAt(slow.port);
    session.startWithoutCycle();
    const QPointer<ipconnect::TTCP_Client> client = session.CTRL;
    advance(4900);
    EXPECT_EQ(client->attempts, 1);
    advance(100);
    EXPECT_EQ(client->attempts, 2);
    // It answers: the attempt under way connects, nothing is abandoned.
    EXPECT_EQ(slow.acceptAll(), 1); // the connection that filled the queue
    ASSERT_TRUE(tickUntil([&] { return session.connectionStands(); }));
    EXPECT_EQ(client->attempts, 2);
}

// The scan searches without storing what it tries; only a controller that answers is kept,
// and connected at once. Nothing answering, or a cancel, leaves the operator's address.
TEST_F(SessionRules, ScanStoresOnlyTheControllerItFinds) {
    const QString stored = QString::number(closedPort());
    pointAt(stored.toUShort());
    session.scanPlan = [] { return loopbackPlan(1, 3); };
    session.scanPorts = {closedPort()};
    QSignalSpy exhausted(&session, &CtrlSession::scanExhausted);
    QSignalSpy answer(&session, &CtrlSession::scanAnswer);
    QSignalSpy cancelled(&session, &CtrlSession::scanCancelled);
    session.startWithoutCycle();

    session.requestScan();
    EXPECT_TRUE(session.SCANNING());
    ASSERT_TRUE(exhausted.wait(5000));
    EXPECT_EQ(exhausted.at(0).at(0).toString(), "No controller found in 127.0.0.0/24 (lo)");
    EXPECT_FALSE(session.SCANNING());
    EXPECT_EQ(params::GET_PARAM("TCP_Remote_Port"), stored);

    session.requestScan();
    session.cancelScan();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(session.SCANNING());
    EXPECT_EQ(params::GET_PARAM("TCP_Remote_Port"), stored);

    // The controller on 127.0.0.1, on the second port.
    session.scanPorts = {closedPort(), peer.port()};
    session.requestScan();
    ASSERT_TRUE(answer.wait(5000));
    EXPECT_EQ(answer.at(0).at(0).toString(), "127.0.0.1");
    EXPECT_EQ(params::GET_PARAM("TCP_Remote_Port"), QString::number(peer.port()));
    EXPECT_EQ(params::GET_PARAM("TCP_Remote_Host"), "127.0.0.1");
    ASSERT_TRUE(tickUntil([&] { return session.linkIsUp(); }));
    EXPECT_EQ(int(session.CTRL->PORT()), peer.port());
}
