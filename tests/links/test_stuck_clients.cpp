// Stuck planetarium clients on loopback, with ports chosen by the system and the stuck times
// shortened per server: half a message left unfinished, reports not read, and the place a
// newcomer takes at the client cap.
#include "frame/params.h"
#include "links/ipconnect.h"
#include "links/ipconnect_server.h"
#include "planetarium_peer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ipconnect;

namespace {

// A planetarium go-to: 20 bytes, length 20, type 0, then time, right ascension and declination.
QByteArray goTo(int tag = 0) {
    QByteArray b(20, '\0');
    WRITEBUF(b, 0, 2, 20);
    WRITEBUF(b, 4, 4, tag);
    WRITEBUF(b, 12, 4, INT32_MIN);  // 12 h
    WRITEBUF(b, 16, 4, 0x20000000); // +45 degrees
    return b;
}

// A blocking loopback client with a small receive buffer that only the test reads.
int rawClient(quint16 port, int receiveBuffer = 4096) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 localPort(int fd) {
    sockaddr_in own{};
    socklen_t length = sizeof own;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&own), &length);
    return ntohs(own.sin_port);
}

// The server's slot of the client whose own port is clientPort, or nullptr.
const TTCPc *slotOf(const TTCP_SERVER &server, quint16 clientPort) {
    for (const TTCPc &slot : server.connections())
        if (slot.CONN->peerPort() == clientPort)
            return &slot;
    return nullptr;
}

// Reads what waits on a raw client, up to `most` bytes, without blocking; false once the
// connection is closed.
bool drain(int fd, qint64 *total = nullptr, qint64 most = 1 << 30) {
    char chunk[65536];
    for (qint64 read = 0; read < most;) {
        const ssize_t n =
            ::recv(fd, chunk, std::size_t(qMin<qint64>(sizeof chunk, most - read)), MSG_DONTWAIT);
        if (n > 0) {
            read += n;
            if (total)
                *total += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        return false; // 0: closed by the server; an error: reset
    }
    return true;
}

// The server's own timers that are running (the stuck check is one of them).
int runningTimers(const TTCP_SERVER &server) {
    int running = 0;
    for (const QTimer *timer : server.findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        running += timer->isActive() ? 1 : 0;
    return running;
}

} // namespace

class StuckTest : public ::testing::Test {
protected:
    void SetUp() override {
        allowClients("127.0.0.1");
        server = std::make_unique<TTCP_SERVER>(0);
        ASSERT_TRUE(server->listening());
        port = server->serverPort();
    }
    void TearDown() override {
        server.reset();
        params::clearParams();
    }

    std::unique_ptr<Planetarium> connectClient() {
        const int before = server->CONNECTIONCOUNT;
        auto p = std::make_unique<Planetarium>(port);
        EXPECT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == before + 1; }));
        return p;
    }

    std::unique_ptr<TTCP_SERVER> server;
    quint16 port = 0;
};

TEST(StuckTimes, ShippedDefaults) {
    EXPECT_EQ(TTCP_SERVER::HALF_MESSAGE_TIMEOUT_MS, 10000);
    EXPECT_EQ(TTCP_SERVER::UNREAD_TIMEOUT_MS, 30000);
    TTCP_SERVER server(0);
    EXPECT_EQ(server.halfMessageTimeout, 10000);
    EXPECT_EQ(server.unreadTimeout, 30000);
}

// Idle costs nothing: with healthy clients no timer of the server runs. Half a message starts
// the check, which stops again once nobody is stuck.
TEST_F(StuckTest, StuckCheckRunsOnlyWhileAClientIsStuck) {
    QList<QByteArray> got;
    QObject::connect(server.get(), &TTCP_SERVER::received,
                     [&](QTcpSocket *, const QByteArray &m) { got.append(m); });
    auto planetarium = connectClient();
    planetarium->socket.write(goTo(1));
    ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
    server->TCPSEND(report(1), 24);
    ASSERT_TRUE(waitFor([&] { return planetarium->received.size() == 24; }));
    QTest::qWait(50);
    EXPECT_EQ(runningTimers(*server), 0);

    planetarium->socket.write(goTo(2).left(7));
    ASSERT_TRUE(waitFor([&] { return runningTimers(*server) == 1; }));
    const TTCPc *slot = slotOf(*server, planetarium->socket.localPort());
    ASSERT_NE(slot, nullptr);
    EXPECT_GE(server->stuckFor(*slot), 0);
    planetarium->socket.write(goTo(2).mid(7));
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(server->stuckFor(*slotOf(*server, planetarium->socket.localPort())), -1);
    // The check's next tick (a second at the shipped times) finds nobody stuck and stops.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runningTimers(*server) == 0; }, 3000));
    EXPECT_EQ(server->CONNECTIONCOUNT, 1);
}

// Half a message left unfinished drops its client after the time, and so does one that
// trickles a message in without completing it; a client that completes what it starts stays.
TEST_F(StuckTest, HalfAMessageLeftUnfinishedIsDropped) {
    constexpr int LIMIT = 600;
    server->halfMessageTimeout = LIMIT;
    QList<QByteArray> got;
    QList<QTcpSocket *> from;
    QObject::connect(server.get(), &TTCP_SERVER::received, [&](QTcpSocket *s, const QByteArray &m) {
        from.append(s);
        got.append(m);
    });
    auto half = connectClient();
    auto trickle = connectClient();
    auto whole = connectClient();
    QTcpSocket *wholeSide = server->connections()[2].CONN;

    QElapsedTimer since;
    since.start();
    half->socket.write(goTo(1).left(9));
    const QByteArray slow = goTo(2);
    int trickled = 0, completed = 0;
    bool droppedEarly = false;
    while (since.elapsed() < 3 * LIMIT) {
        // A byte of its message every 40 ms: 800 ms for the whole, more than the time.
        if (trickle->socket.state() == QAbstractSocket::ConnectedState && trickled < 20)
            trickle->socket.write(slow.mid(trickled++, 1));
        // Starts a go-to and completes it 30 ms later.
        const QByteArray message = goTo(100 + completed);
        whole->socket.write(message.left(9));
        QTest::qWait(30);
        whole->socket.write(message.mid(9));
        ++completed;
        QTest::qWait(10);
        const int count = server->CONNECTIONCOUNT; // read before the clock
        if (since.elapsed() < LIMIT && count != 3)
            droppedEarly = true;
    }
    EXPECT_FALSE(droppedEarly) << "dropped before its time";
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 1; }));
    EXPECT_TRUE(waitFor([&] {
        return half->socket.state() == QAbstractSocket::UnconnectedState &&
               trickle->socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_LT(trickled, 20) << "the trickle outlived its time";
    ASSERT_EQ(server->connections().size(), 1);
    EXPECT_EQ(server->connections()[0].CONN, wholeSide);
    EXPECT_EQ(whole->socket.state(), QAbstractSocket::ConnectedState);
    ASSERT_TRUE(waitFor([&] { return got.size() == completed; }));
    for (int i = 0; i < completed; ++i) {
        EXPECT_EQ(got[i], goTo(100 + i));
        EXPECT_EQ(from[i], wholeSide);
    }
}

// A client that does not read what it is sent is dropped once nothing has drained for the
// time, with what waited for it discarded; a client that reads slowly but steadily stays, and
// so does one that reads everything.
TEST_F(StuckTest, AClientThatNeverReadsIsDropped) {
    constexpr int LIMIT = 800;
    server->unreadTimeout = LIMIT;
    auto reader = connectClient();
    const int stalled = rawClient(port);
    ASSERT_GE(stalled, 0);
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 2; }));
    const int slow = rawClient(port);
    ASSERT_GE(slow, 0);
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 3; }));
    // Small send buffers on the server's side too, so that reports wait in the socket object
    // after a few kilobytes instead of the megabytes the system would keep on loopback.
    for (const int fd : {stalled, slow}) {
        const TTCPc *slot = slotOf(*server, localPort(fd));
        ASSERT_NE(slot, nullptr);
        ASSERT_TRUE(slot->CONN->socketDescriptor() >= 0);
        slot->CONN->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    }
    const quint16 stalledPort = localPort(stalled);
    const quint16 slowPort = localPort(slow);

    // Reports in batches of 9600 bytes every 100 ms; the slow client reads 4000 bytes every
    // 100 ms, so reports wait for it, more and more, and are skipped once MAX_UNSENT wait, but
    // some always drain.
    QByteArray all;
    int tag = 0;
    auto sendBatch = [&] {
        QByteArray batch;
        for (int k = 0; k < 400; ++k)
            batch += report(++tag & 0x7F);
        server->TCPSEND(batch, int(batch.size()));
        all += batch;
    };
    QElapsedTimer sinceQueued; // started before the send that first left bytes waiting
    QElapsedTimer round;
    round.start();
    qint64 slowGot = 0;
    bool slowWaited = false;  // reports waited in the socket object for the slow reader
    bool slowSkipped = false; // and so many that reports were skipped for it
    bool dropped = false;
    while (!dropped && round.elapsed() < 5000) {
        QElapsedTimer beforeSend;
        beforeSend.start();
        sendBatch();
        const TTCPc *slot = slotOf(*server, stalledPort);
        if (!sinceQueued.isValid() && slot && slot->CONN->bytesToWrite() > 0)
            sinceQueued = beforeSend;
        QTest::qWait(100);
        EXPECT_TRUE(drain(slow, &slowGot, 4000)) << "the slow reader was dropped";
        if (const TTCPc *slowSlot = slotOf(*server, slowPort))
            slowWaited = slowWaited || slowSlot->CONN->bytesToWrite() > 0;
        dropped = slotOf(*server, stalledPort) == nullptr;
    }
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(sinceQueued.isValid()) << "no report ever waited for the stalled client";
    EXPECT_GE(sinceQueued.elapsed(), LIMIT) << "dropped before its time";
    EXPECT_EQ(server->CONNECTIONCOUNT, 2);

    // The slow reader stays for more than the time, though reports waited for it in the socket
    // object too.
    QElapsedTimer more;
    more.start();
    qint64 maxStuck = -1; // its longest stretch without any report drained
    while (more.elapsed() < 2 * LIMIT) {
        sendBatch();
        QTest::qWait(100);
        ASSERT_TRUE(drain(slow, &slowGot, 4000)) << "the slow reader was dropped";
        const TTCPc *slowSlot = slotOf(*server, slowPort);
        ASSERT_NE(slowSlot, nullptr);
        slowWaited = slowWaited || slowSlot->CONN->bytesToWrite() > 0;
        slowSkipped = slowSkipped || slowSlot->CONN->bytesToWrite() > MAX_UNSENT;
        maxStuck = qMax(maxStuck, server->stuckFor(*slowSlot));
    }
    EXPECT_TRUE(slowWaited) << "the slow reader never fell behind: nothing tested";
    EXPECT_TRUE(slowSkipped) << "the slow reader never fell behind far enough to skip";
    EXPECT_GT(slowGot, 0);
    EXPECT_LT(maxStuck, LIMIT);
    ASSERT_TRUE(waitFor([&] { return reader->received.size() >= all.size(); }));
    EXPECT_EQ(reader->received, all);
    EXPECT_EQ(reader->socket.state(), QAbstractSocket::ConnectedState);

    // The stalled client, read at last: what the system had taken, then the end; what
    // waited in the socket object (over MAX_UNSENT) was discarded.
    qint64 stalledGot = 0;
    bool open = true;
    QElapsedTimer closing;
    closing.start();
    while (open && closing.elapsed() < 5000) {
        open = drain(stalled, &stalledGot);
        QTest::qWait(5);
    }
    EXPECT_FALSE(open) << "the connection was not closed";
    EXPECT_LT(stalledGot, MAX_UNSENT);
    ::close(stalled);
    ::close(slow);
}

// At the cap an allowed newcomer is always served: the client that has gone longest without
// completing a message goes for it (never-spoken clients first, the first accepted among
// them), however briefly it has been quiet. Clients that have sent a go-to keep their places
// while a flood of newcomers that say nothing replace each other, and a planetarium that
// connects in the middle of the flood gets its go-to through.
TEST_F(StuckTest, AtTheCapANewcomerIsServedAndTheQuietestGoes) {
    server->halfMessageTimeout = 600000; // none is dropped by the check in this test
    QList<QByteArray> got;
    QObject::connect(server.get(), &TTCP_SERVER::received,
                     [&](QTcpSocket *, const QByteArray &m) { got.append(m); });
    std::vector<std::unique_ptr<Planetarium>> served;
    for (int i = 0; i < TTCP_SERVER::MAX_CLIENTS; ++i)
        served.push_back(connectClient());
    ASSERT_EQ(server->CONNECTIONCOUNT, TTCP_SERVER::MAX_CLIENTS);
    // Two of them speak; one leaves half a message (stuck, but it has spoken before).
    for (int i : {10, 20})
        served[size_t(i)]->socket.write(goTo(i));
    served[20]->socket.write(goTo().left(9));
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));

    auto settled = [&](Planetarium &p) {
        return waitFor([&] {
            return slotOf(*server, p.socket.localPort()) ||
                   p.socket.state() == QAbstractSocket::UnconnectedState;
        });
    };
    auto accepted = [&](Planetarium &p) {
        return slotOf(*server, p.socket.localPort()) != nullptr;
    };

    // An address that is not listed costs nobody a place.
    Planetarium stranger(port, "127.0.0.2");
    ASSERT_TRUE(settled(stranger));
    EXPECT_FALSE(accepted(stranger));
    EXPECT_NE(slotOf(*server, served[0]->socket.localPort()), nullptr);

    // Newcomers that say nothing: each is served and the oldest silent client goes.
    std::vector<std::unique_ptr<Planetarium>> flood;
    for (int i = 0; i < TTCP_SERVER::MAX_CLIENTS + 10; ++i) {
        flood.push_back(std::make_unique<Planetarium>(port));
        ASSERT_TRUE(settled(*flood.back()));
        EXPECT_TRUE(accepted(*flood.back())) << "newcomer " << i;
        EXPECT_EQ(server->CONNECTIONCOUNT, TTCP_SERVER::MAX_CLIENTS);
    }
    for (int i = 0; i < TTCP_SERVER::MAX_CLIENTS; ++i) {
        const bool spoke = i == 10 || i == 20;
        EXPECT_EQ(slotOf(*server, served[size_t(i)]->socket.localPort()) != nullptr, spoke)
            << "client " << i;
    }
    // 62 silent clients went, then the 12 first newcomers of the flood.
    for (size_t i = 0; i < flood.size(); ++i)
        EXPECT_EQ(accepted(*flood[i]), i >= 12) << "newcomer " << i;

    // A planetarium connects and sends its go-to at once.
    Planetarium planetarium(port);
    planetarium.socket.write(goTo(7));
    ASSERT_TRUE(waitFor([&] { return got.size() == 3; }));
    EXPECT_EQ(got[2], goTo(7));
    EXPECT_TRUE(accepted(planetarium));
    // It keeps its place through the next newcomers, and is served on.
    for (int i = 0; i < 5; ++i) {
        flood.push_back(std::make_unique<Planetarium>(port));
        ASSERT_TRUE(settled(*flood.back()));
    }
    EXPECT_TRUE(accepted(planetarium));
    server->TCPSEND(report(5), 24);
    EXPECT_TRUE(waitFor([&] { return planetarium.received == report(5); }));
}
