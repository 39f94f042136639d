// The TCP transport on loopback, with ports chosen by the system: byte-buffer integers, the
// controller client's framing, and the planetarium server's peer check, table, broadcast,
// client cap and pause while the process is out of descriptors.
#include "frame/params.h"
#include "links/ipconnect.h"
#include "links/ipconnect_server.h"
#include "planetarium_peer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ipconnect;

namespace {

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace

// ---- byte buffers

TEST(ByteBuffers, ReadBuf) {
    struct Row {
        QByteArray buf;
        int base, len;
        qint32 want;
    };
    const std::vector<Row> rows = {
        {bytes({0x18, 0x00}), 0, 2, 24},
        {bytes({0x14, 0x00}), 0, 2, 20},
        {bytes({0xff, 0xff}), 0, 2, 65535},
        {bytes({0xff, 0xff, 0xff}), 0, 3, 16777215},
        {bytes({0xff, 0xff, 0xff, 0xff}), 0, 4, -1},
        {bytes({0x00, 0x00, 0x00, 0x80}), 0, 4, INT32_MIN},
        {bytes({0x00, 0x00, 0x00, 0x40}), 0, 4, 0x40000000},
        {bytes({0x9c, 0x07}), 0, 0, 0x9c},  // at least one byte is read
        {bytes({0x9c, 0x07}), 0, -3, 0x9c}, // even for a negative length
        {bytes({0, 0, 0x10, 0x27}), 2, 2, 10000},
        {bytes({1, 0, 0, 0, 5, 6}), 0, 6, 1}, // bytes past the fourth weigh 256^i = 0
        {bytes({0x34, 0x12}), 1, 4, 0x12},    // bytes past the end read as 0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.buf.toHex(' ').toStdString() + " base " + std::to_string(r.base) + " len " +
                     std::to_string(r.len));
        EXPECT_EQ(READBUF(r.buf, r.base, r.len), r.want);
    }
}

TEST(ByteBuffers, WriteBuf) {
    struct Row {
        int base, len;
        qint32 val;
        QByteArray want; // the first 8 bytes of a buffer that was all 0xAA
    };
    const std::vector<Row> rows = {
        {0, 2, 1024, bytes({0x00, 0x04, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa})},
        {0, 4, -1, bytes({0xff, 0xff, 0xff, 0xff, 0xaa, 0xaa, 0xaa, 0xaa})},
        {0, 2, -1, bytes({0xff, 0xff, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa})},
        {2, 2, 0x12345, bytes({0xaa, 0xaa, 0x45, 0x23, 0xaa, 0xaa, 0xaa, 0xaa})},
        {0, 0, 7, bytes({0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa})},
        {0, -2, 7, bytes({0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa})},
        {1, 6, INT32_MIN, bytes({0xaa, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0xaa})},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("val " + std::to_string(r.val) + " len " + std::to_string(r.len));
        QByteArray buf(8, char(0xaa));
        WRITEBUF(buf, r.base, r.len, r.val);
        EXPECT_EQ(buf.toHex(' '), r.want.toHex(' '));
    }

    // -1 in two bytes reads back unsigned.
    QByteArray buf = newbuf();
    ASSERT_EQ(buf.size(), BUFSIZE);
    WRITEBUF(buf, 0, 2, -1);
    EXPECT_EQ(READBUF(buf, 0, 2), 65535);

    // A write running past the end of the buffer stops at its last byte.
    QByteArray shortBuf(3, '\0');
    WRITEBUF(shortBuf, 1, 4, -1);
    EXPECT_EQ(shortBuf, bytes({0x00, 0xff, 0xff}));
    WRITEBUF(shortBuf, -2, 4, 0x01020304);
    EXPECT_EQ(shortBuf, bytes({0x02, 0x01, 0xff}));
}

// ---- controller client

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
        client = std::make_unique<TTCP_Client>("127.0.0.1", controller.serverPort());
        QObject::connect(client.get(), &TTCP_Client::received,
                         [this](const QByteArray &m) { messages.append(m); });
        QObject::connect(client.get(), &TTCP_Client::dataArrived, [this] { ++reads; });
        ASSERT_TRUE(waitFor([this] { return controller.hasPendingConnections(); }));
        peer.reset(controller.nextPendingConnection());
        ASSERT_TRUE(waitFor([this] { return client->CONNECTED_STATE; }));
    }

    // Sends bytes from the controller and waits until the client has read (small loopback
    // writes arrive in one read).
    void send(const QByteArray &b) {
        const int before = reads;
        peer->write(b);
        peer->flush();
        ASSERT_TRUE(waitFor([&] { return reads > before; }));
    }
    bool waitMessages(int n) {
        return waitFor([&] { return messages.size() >= n; });
    }

    QTcpServer controller;
    std::unique_ptr<TTCP_Client> client;
    std::unique_ptr<QTcpSocket> peer;
    QList<QByteArray> messages;
    int reads = 0;
};

TEST_F(ClientTest, ReportInThreePiecesIsHandledOnce) {
    const QByteArray r = report(7);
    send(r.left(3));
    send(r.mid(3, 15));
    EXPECT_TRUE(messages.isEmpty());
    peer->write(r.mid(18));
    ASSERT_TRUE(waitMessages(1));
    EXPECT_GE(reads, 3);
    QTest::qWait(20); // nothing more may follow
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], r);
    EXPECT_EQ(client->RCVDATA.size(), BUFSIZE);
    EXPECT_EQ(client->RCVDATA.left(24), r);
}

TEST_F(ClientTest, ThreeReportsInOneWriteAreEachHandledInOrder) {
    peer->write(report(1) + report(2) + report(3));
    ASSERT_TRUE(waitMessages(3));
    QTest::qWait(20); // nothing more may follow
    ASSERT_EQ(messages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(READBUF(messages[i], 4, 1), i + 1);
}

TEST_F(ClientTest, WrongLengthLightsTheIndicatorButIsDropped) {
    send(report(1, 20));
    EXPECT_TRUE(messages.isEmpty());
    // The next read starts afresh.
    peer->write(report(2));
    ASSERT_TRUE(waitMessages(1));
    QTest::qWait(20);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(READBUF(messages[0], 4, 1), 2);
}

TEST_F(ClientTest, SendsOnlyWhileConnected) {
    QByteArray buf = newbuf();
    WRITEBUF(buf, 0, 2, 20);
    WRITEBUF(buf, 4, 2, 4);
    EXPECT_TRUE(client->TCPSEND(buf, 20));
    ASSERT_TRUE(waitFor([this] { return peer->bytesAvailable() >= 20; }));
    QTest::qWait(20);
    EXPECT_EQ(peer->readAll(), buf.left(20)) << "exactly LEN bytes of the 129-byte buffer";

    QSignalSpy gone(client.get(), &TTCP_Client::disconnectedEvent);
    peer->disconnectFromHost();
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_FALSE(client->CONNECTED_STATE);
    EXPECT_FALSE(client->TCPSEND(buf, 20));
    EXPECT_FALSE(client->sendDirect(buf, 20));
}

TEST(Client, FailedConnectionStaysQuiet) {
    quint16 closedPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    TTCP_Client client("127.0.0.1", closedPort);
    EXPECT_FALSE(client.SCANNING);
    EXPECT_TRUE(client.CONNECTTIME.isValid());
    ASSERT_TRUE(
        waitFor([&] { return client.TCP_CLNT->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(client.CONNECTED_STATE);
    EXPECT_FALSE(client.TCPSEND(newbuf(), 20));

    TTCP_Client nowhere("", 10000); // no host: nothing is attempted
    EXPECT_EQ(nowhere.TCP_CLNT->state(), QAbstractSocket::UnconnectedState);
}

// ---- planetarium server

// Whole addresses, never a part of one: an entry that another address begins or ends with
// lets that address through no more than any other.
TEST(CheckPeer, MatchesWholeAddressesOnly) {
    allowClients("192.168.1.50");
    struct Row {
        const char *addr;
        bool allowed;
    };
    const std::vector<Row> rows = {
        {"192.168.1.50", true},
        {"192.168.1.5", false},   // a prefix of the entry
        {"2.168.1.50", false},    // a suffix of the entry
        {"192.168.1.500", false}, // the entry is a prefix of it
        {"1.192.168.1.50", false},
        {"192.168.1.5;0", false},
        {"192.168.1.50;", false},
        {" 192.168.1.50", false},
        {";", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.addr);
        EXPECT_EQ(CHECK_PEER(QString::fromLatin1(r.addr)), r.allowed);
    }
    // In a list, each entry is still whole.
    allowClients("10.0.0.1;192.168.1.50");
    EXPECT_TRUE(CHECK_PEER("10.0.0.1"));
    EXPECT_TRUE(CHECK_PEER("192.168.1.50"));
    EXPECT_FALSE(CHECK_PEER("0.0.1;192"));
    EXPECT_FALSE(CHECK_PEER("10.0.0.1;192.168.1.50"));
    EXPECT_FALSE(CHECK_PEER("192.168.1.5"));
    EXPECT_FALSE(CHECK_PEER("2.168.1.50"));
    params::clearParams();
}

TEST(CheckPeer, ExactTextOfTheListedAddresses) {
    allowClients("127.0.0.1;192.168.1.5");
    EXPECT_TRUE(CHECK_PEER("127.0.0.1"));
    EXPECT_TRUE(CHECK_PEER("192.168.1.5"));
    EXPECT_FALSE(CHECK_PEER("192.168.1.50"));
    EXPECT_FALSE(CHECK_PEER("::ffff:127.0.0.1"));
    EXPECT_FALSE(CHECK_PEER(""));
    allowClients("");
    EXPECT_FALSE(CHECK_PEER("127.0.0.1"));
    params::clearParams();
    EXPECT_FALSE(CHECK_PEER("127.0.0.1"));
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        allowClients("127.0.0.1");
        server = std::make_unique<TTCP_SERVER>(0);
        ASSERT_TRUE(server->listening());
        port = server->serverPort();
        ASSERT_FALSE(server->connectedState());
    }
    void TearDown() override { server.reset(); }

    std::unique_ptr<Planetarium> connectClient(const QString &from = "127.0.0.1") {
        const int before = server->CONNECTIONCOUNT;
        auto p = std::make_unique<Planetarium>(port, from);
        EXPECT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == before + 1; }));
        return p;
    }

    std::unique_ptr<TTCP_SERVER> server;
    quint16 port = 0;
};

TEST_F(ServerTest, FirstOfThreeLeavesTheOthersKeepReceivingInOrder) {
    auto first = connectClient();
    auto second = connectClient();
    auto third = connectClient();
    ASSERT_EQ(server->connections().size(), 3);
    EXPECT_TRUE(server->connectedState());

    first->socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 2; }));
    ASSERT_EQ(server->connections().size(), 2);
    EXPECT_EQ(server->connections()[0].CONN->peerPort(), second->socket.localPort());
    EXPECT_EQ(server->connections()[1].CONN->peerPort(), third->socket.localPort());
    EXPECT_TRUE(server->connectedState());

    QByteArray all;
    for (int tag = 1; tag <= 3; ++tag) {
        QByteArray buf = newbuf();
        buf.replace(0, 24, report(tag));
        server->TCPSEND(buf, 24);
        all += report(tag);
    }
    ASSERT_TRUE(
        waitFor([&] { return second->received.size() >= 72 && third->received.size() >= 72; }));
    EXPECT_EQ(second->received, all);
    EXPECT_EQ(third->received, all);

    second->socket.disconnectFromHost();
    third->socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 0; }));
    EXPECT_FALSE(server->connectedState());
}

// Two servers keep their clients apart: one losing its last client, or a new one starting,
// must not silence the reports of the other.
TEST_F(ServerTest, EachServerKeepsItsOwnClients) {
    auto ours = connectClient();
    auto other = std::make_unique<TTCP_SERVER>(0);
    ASSERT_TRUE(other->listening());
    EXPECT_TRUE(server->connectedState()) << "a new server leaves the running one's clients";
    auto theirs = std::make_unique<Planetarium>(other->serverPort());
    ASSERT_TRUE(waitFor([&] { return other->CONNECTIONCOUNT == 1; }));
    theirs->socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return other->CONNECTIONCOUNT == 0; }));
    EXPECT_FALSE(other->connectedState());
    server->TCPSEND(report(7), 24);
    EXPECT_TRUE(waitFor([&] { return ours->received.size() == 24; }));
    EXPECT_EQ(server->connections().size(), 1);
    EXPECT_TRUE(other->connections().isEmpty());
}

TEST_F(ServerTest, UnlistedAddressIsDroppedAndNotCounted) {
    auto listed = connectClient();
    Planetarium stranger(port, "127.0.0.2");
    ASSERT_TRUE(waitFor([&] {
        return stranger.socket.state() == QAbstractSocket::UnconnectedState;
    })) << "accepted by the system, then dropped at once";
    EXPECT_EQ(server->CONNECTIONCOUNT, 1);
    ASSERT_EQ(server->connections().size(), 1);
    EXPECT_EQ(server->connections()[0].CONN->peerPort(), listed->socket.localPort());

    // The same address passes once it is listed: the peer is compared as dotted IPv4 text.
    allowClients("127.0.0.1;127.0.0.2");
    auto nowListed = connectClient("127.0.0.2");
    EXPECT_EQ(server->CONNECTIONCOUNT, 2);
}

TEST_F(ServerTest, BroadcastWithoutClientsSendsNothing) {
    server->TCPSEND(report(1), 24); // no client at all
    EXPECT_FALSE(server->connectedState());

    // A refused client never sees a report.
    Planetarium stranger(port, "127.0.0.2");
    ASSERT_TRUE(
        waitFor([&] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; }));
    server->TCPSEND(report(2), 24);
    QTest::qWait(20);
    EXPECT_TRUE(stranger.received.isEmpty());
    EXPECT_EQ(server->CONNECTIONCOUNT, 0);
}

TEST_F(ServerTest, GoToRequestsAreCutPerClient) {
    QList<QByteArray> got;
    QList<QTcpSocket *> from;
    int reads = 0;
    QObject::connect(server.get(), &TTCP_SERVER::received, [&](QTcpSocket *s, const QByteArray &m) {
        from.append(s);
        got.append(m);
    });
    QObject::connect(server.get(), &TTCP_SERVER::dataArrived, [&](QTcpSocket *) { ++reads; });
    auto a = connectClient();
    auto b = connectClient();

    QByteArray goTo(20, '\0');
    WRITEBUF(goTo, 0, 2, 20);
    WRITEBUF(goTo, 12, 4, INT32_MIN);  // 12 h
    WRITEBUF(goTo, 16, 4, 0x20000000); // +45 degrees
    a->socket.write(goTo.left(9));
    a->socket.flush();
    ASSERT_TRUE(waitFor([&] { return reads >= 1; }));
    EXPECT_TRUE(got.isEmpty());
    b->socket.write(goTo + goTo);
    a->socket.write(goTo.mid(9));
    ASSERT_TRUE(waitFor([&] { return got.size() >= 3; }));
    for (const QByteArray &m : got)
        EXPECT_EQ(m, goTo);
    EXPECT_EQ(from.count(server->connections()[0].CONN), 1);
    EXPECT_EQ(from.count(server->connections()[1].CONN), 2);
}

TEST_F(ServerTest, ImpossibleLengthDropsThatClient) {
    auto bad = connectClient();
    auto good = connectClient();
    QByteArray junk(20, '\0');
    WRITEBUF(junk, 0, 2, 2000);
    bad->socket.write(junk);
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 1; }));
    ASSERT_TRUE(waitFor([&] { return bad->socket.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_EQ(server->connections().size(), 1);
    EXPECT_EQ(server->connections()[0].CONN->peerPort(), good->socket.localPort());
}

// Beyond the cap a newcomer takes the place of the client that has been quiet longest: the
// first accepted, when none has spoken.
TEST_F(ServerTest, ClientsBeyondTheCapReplaceTheQuietest) {
    std::vector<std::unique_ptr<Planetarium>> served;
    for (int i = 0; i < TTCP_SERVER::MAX_CLIENTS; ++i)
        served.push_back(connectClient());
    std::vector<std::unique_ptr<Planetarium>> extra;
    for (int i = 0; i < 3; ++i) {
        extra.push_back(std::make_unique<Planetarium>(port));
        ASSERT_TRUE(waitFor([&] {
            return served[size_t(i)]->socket.state() == QAbstractSocket::UnconnectedState;
        })) << "the oldest goes";
    }
    ASSERT_TRUE(waitFor([&] {
        for (const auto &p : extra)
            if (p->socket.state() != QAbstractSocket::ConnectedState)
                return false;
        return server->connections().size() == TTCP_SERVER::MAX_CLIENTS;
    }));
    EXPECT_EQ(server->CONNECTIONCOUNT, TTCP_SERVER::MAX_CLIENTS);
    EXPECT_EQ(served[3]->socket.state(), QAbstractSocket::ConnectedState);

    // A place that comes free is taken by the next one without anybody going.
    served.back()->socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == TTCP_SERVER::MAX_CLIENTS - 1; }));
    auto next = connectClient();
    EXPECT_EQ(server->CONNECTIONCOUNT, TTCP_SERVER::MAX_CLIENTS);
    EXPECT_EQ(served[3]->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(ServerTest, OutOfDescriptorsAcceptingPausesAndResumesOnceOneIsFree) {
    // One client comes and goes first. The socket library's server, once it has found its queue
    // empty, took every later refusal for an empty queue and tried again at full speed.
    {
        auto once = connectClient();
        once->socket.disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 0; }));
    }
    // The undefined-behaviour checker of the sanitizer build needs a descriptor of its own the
    // first time it checks a call on a class (it would find none below, and take the object for
    // a damaged one): the classes the server calls while it is paused are checked here once.
    {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        auto notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
        notifier->setEnabled(false);
        notifier->setEnabled(true);
        auto timer = std::make_unique<QTimer>();
        timer->start(1000);
        timer->stop();
        notifier.reset();
        ::close(ends[0]);
        ::close(ends[1]);
    }
    // Clients that connect through the system's queue before the server takes them: plain
    // blocking sockets, as their other ends are taken only while the event loop runs.
    std::vector<int> clients;
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
        clients.push_back(fd);
    }
    // Room for two more descriptors in this process.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = rlim_t(lowestFree + 2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    ASSERT_TRUE(waitFor([&] { return !server->accepting(); }));
    EXPECT_EQ(server->CONNECTIONCOUNT, 2);
    EXPECT_TRUE(server->listening());

    // A served client leaves: its descriptor and the one of its other end serve two of the
    // waiting clients.
    ::close(clients[0]);
    EXPECT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 3 && !server->accepting(); }));
    // With descriptors to spare again, every waiting client is served.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 7 && server->accepting(); }));
    for (std::size_t i = 1; i < clients.size(); ++i)
        ::close(clients[i]);
}

// A client that stops reading fills the system's buffers for it: what the system does not take
// goes through the socket object, in order, up to MAX_UNSENT, and further messages are skipped
// whole for that client alone. A reading client gets every message, byte for byte.
TEST_F(ServerTest, AClientThatStopsReadingGetsWholeMessagesAndTheOthersEverything) {
    auto reader = connectClient();
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(stalled, 0);
    const int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 2; }));

    // In batches of 100, as the reports of one read are forwarded: the system takes part of a
    // batch when its buffer is nearly full.
    constexpr int COUNT = 400000; // 9.6 MB: far beyond what the system keeps for one socket
    QByteArray all;
    for (int i = 0; i < COUNT; i += 100) {
        QByteArray batch;
        for (int k = i; k < i + 100; ++k) {
            QByteArray message = report(k & 0x7F);
            WRITEBUF(message, 8, 4, k); // a sequence number
            batch += message;
        }
        server->TCPSEND(batch, int(batch.size()));
        all += batch;
        if (i % 2000 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return reader->received.size() >= all.size(); }));
    EXPECT_EQ(reader->received, all);

    // The stalled client, read at last: the stream from its start, whole messages, without a
    // gap, up to where its queue went over the cap (it read nothing meanwhile, so nothing
    // after that point reached it).
    QByteArray got;
    char chunk[65536];
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        QCoreApplication::processEvents();
        const ssize_t n = ::recv(stalled, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            got.append(chunk, n);
            quiet.restart();
        }
    }
    ::close(stalled);
    EXPECT_EQ(got.size() % 24, 0);
    EXPECT_GT(got.size(), MAX_UNSENT);
    EXPECT_LT(got.size(), all.size());
    EXPECT_TRUE(got == all.left(got.size())) << "not the stream's beginning";
}
