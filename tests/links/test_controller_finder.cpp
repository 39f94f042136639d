// The controller discovery against stand-ins on loopback: plans built by hand from 127.0.0.x
// hosts (every 127.0.0.0/8 address reaches the loopback interface), stand-ins listening on
// ports the system chose. A host of the plan without a stand-in on a port refuses it.
#include "frame/language.h"
#include "links/controller_finder.h"
#include "links/ctrl_protocol.h"
#include "loopback_plan.h"
#include "qstring_print.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using controller_finder::ControllerFinder;

namespace {

constexpr int WAIT_MS = 10000;

QHostAddress loopback(int last) {
    return QHostAddress(loopbackHost(last));
}

// What all stand-ins of a test saw.
struct Tally {
    int accepted = 0;
    int open = 0;
    qint64 received = 0; // bytes a probe sent: must stay 0
};

enum class Reply {
    Position,          // a position report at once
    Alert,             // an alert report at once
    SplitPosition,     // a position report in two pieces, 50 ms apart
    GarbageThenReport, // bytes of no message, then a position report
    Garbage,           // bytes of no message
    ConsoleLength,     // a 20-byte message with length field 20 (the console's length)
    UnknownType,       // 24 bytes with length field 24 of a type no controller sends
    CloseAtOnce,       // accepts and closes
    Silent             // accepts and says nothing
};

QByteArray garbage() {
    // 22 bytes of text (no zero byte among them), then filler: 62 in all, no message.
    return QByteArray("\x01\x02 not a controller \xff\xfe") + QByteArray(40, '\x17');
}

QByteArray unknownType() {
    QByteArray message = ctrl_protocol::encodePosition(0, 0, 0, 0);
    ctrl_protocol::puT16(message, 2, 9);
    return message;
}

// A listener on host:port that answers each connection as `reply` says.
class StandIn : public QObject {
public:
    StandIn(Tally &tally, int host, quint16 port, Reply reply) : tally(tally), reply(reply) {
        if (!server.listen(loopback(host), port))
            ADD_FAILURE() << "cannot listen on 127.0.0." << host << ":" << port;
        connect(&server, &QTcpServer::newConnection, this, &StandIn::take);
    }
    quint16 port() const { return server.serverPort(); }

private:
    void take() {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++tally.accepted;
            ++tally.open;
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { tally.received += socket->readAll().size(); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --tally.open;
                socket->deleteLater();
            });
            answer(socket);
        }
    }
    void answer(QTcpSocket *socket) {
        const QByteArray report = ctrl_protocol::encodePosition(1000, 2000, 3000, 2);
        switch (reply) {
        case Reply::Position:
            socket->write(report);
            break;
        case Reply::Alert:
            socket->write(ctrl_protocol::encodeAlert(ctrl_protocol::MSG_LOCK, 1));
            break;
        case Reply::SplitPosition: {
            socket->write(report.left(7));
            QPointer<QTcpSocket> later(socket);
            QTimer::singleShot(50, this, [later, report] {
                if (later)
                    later->write(report.mid(7));
            });
            break;
        }
        case Reply::GarbageThenReport:
            socket->write(garbage() + report);
            break;
        case Reply::Garbage:
            socket->write(garbage());
            break;
        case Reply::ConsoleLength:
            socket->write(ctrl_protocol::encodeButtons(4, 0));
            break;
        case Reply::UnknownType:
            socket->write(unknownType());
            break;
        case Reply::CloseAtOnce:
            socket->disconnectFromHost();
            break;
        case Reply::Silent:
            break;
        }
    }

    Tally &tally;
    Reply reply;
    QTcpServer server;
};

// Silent stand-ins on 127.0.0.first .. 127.0.0.last, all on one port the system chose.
struct SilentHosts {
    SilentHosts(Tally &tally, int first, int last) {
        for (int host = first; host <= last; ++host) {
            standIns.push_back(std::make_unique<StandIn>(tally, host, port, Reply::Silent));
            port = standIns.back()->port();
        }
    }
    std::vector<std::unique_ptr<StandIn>> standIns;
    quint16 port = 0;
};

// A listener on host:port whose queue is full (a backlog of 0 and one connection waiting in
// it): a connection request to it gets no answer at all, as from an absent host.
class Unanswered {
public:
    Unanswered(int host, quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(loopbackHost(host));
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto *raw = reinterpret_cast<const sockaddr *>(&address);
        if (::bind(listener, raw, sizeof address) != 0 || ::listen(listener, 0) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0." << host << ":" << port;
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(filler, raw, sizeof address); // waits in the queue
    }
    ~Unanswered() {
        ::close(filler);
        ::close(listener);
    }
    Unanswered(const Unanswered &) = delete;
    Unanswered &operator=(const Unanswered &) = delete;

private:
    int listener = -1;
    int filler = -1;
};

// A port on which nothing listens at 127.0.0.host (the system just gave it out and took it
// back).
quint16 freePort(int host) {
    QTcpServer probe;
    probe.listen(loopback(host), 0);
    return probe.serverPort();
}

// A finder over `plan` on `ports`, started, and its signals as they came.
struct Search {
    Search(scan_plan::Plan plan, QList<quint16> ports, controller_finder::Timing timing)
        : finder(std::move(plan), std::move(ports)), found(&finder, &ControllerFinder::found),
          nothing(&finder, &ControllerFinder::nothingFound),
          progress(&finder, &ControllerFinder::progress) {
        finder.timing = timing;
        finder.start();
    }
    bool waitForEnd() {
        return QTest::qWaitFor([&] { return found.size() + nothing.size() > 0; }, WAIT_MS);
    }
    ControllerFinder finder;
    QSignalSpy found, nothing, progress;
};

controller_finder::Timing quick(int inFlight = 16) {
    return {1000, 300, inFlight};
}

} // namespace

TEST(ControllerFinder, OnlyAValidControllerMessageCounts) {
    struct Case {
        Reply reply;
        bool found;
    };
    const Case cases[] = {
        {Reply::Position, true},      {Reply::Alert, true},
        {Reply::SplitPosition, true}, {Reply::GarbageThenReport, true},
        {Reply::Garbage, false},      {Reply::ConsoleLength, false},
        {Reply::UnknownType, false},  {Reply::CloseAtOnce, false},
        {Reply::Silent, false},
    };
    for (const Case &c : cases) {
        const int what = int(c.reply);
        Tally tally;
        StandIn standIn(tally, 3, 0, c.reply);
        Search search(loopbackPlan(2, 4), {freePort(3), standIn.port()}, quick());
        ControllerFinder &finder = search.finder;
        ASSERT_TRUE(search.waitForEnd()) << "reply " << what;
        if (c.found) {
            ASSERT_EQ(search.found.size(), 1) << "reply " << what;
            EXPECT_EQ(search.found[0][0].toString(), "127.0.0.3");
            EXPECT_EQ(search.found[0][1].value<quint16>(), standIn.port());
        } else {
            EXPECT_EQ(search.nothing.size(), 1) << "reply " << what;
            EXPECT_EQ(finder.probed(), finder.total());
            ASSERT_FALSE(search.progress.isEmpty());
            EXPECT_EQ(search.progress.last()[0].toInt(), 6) << "the last progress: all ended";
        }
        EXPECT_FALSE(finder.running());
        EXPECT_EQ(finder.open(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tally.open == 0; }, WAIT_MS))
            << "every connection is closed, reply " << what;
        EXPECT_EQ(tally.received, 0) << "a probe never sends, reply " << what;
        QTest::qWait(20);
        EXPECT_EQ(search.found.size() + search.nothing.size(), 1) << "one end only";
    }
}

TEST(ControllerFinder, SilentAndUnansweredHostsDoNotHoldUpTheController) {
    // Ahead of the controller: hosts that accept and stay silent, one whose connection requests
    // get no answer, all with times long enough to outlast the test.
    Tally tally;
    const SilentHosts silent(tally, 2, 5);
    const quint16 port = silent.port;
    Unanswered unanswered(6, port);
    StandIn controller(tally, 7, port, Reply::Position);
    Search search(loopbackPlan(2, 9), {port}, {60000, 60000, 8});
    ControllerFinder &finder = search.finder;
    ASSERT_TRUE(search.waitForEnd());
    ASSERT_EQ(search.found.size(), 1);
    EXPECT_EQ(search.found[0][0].toString(), "127.0.0.7");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tally.accepted == 5; }, WAIT_MS))
        << "the silent hosts were connected beside the controller";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tally.open == 0; }, WAIT_MS))
        << "the other probes are closed once one has won";
    EXPECT_EQ(tally.received, 0);
    EXPECT_EQ(finder.open(), 0);
}

TEST(ControllerFinder, ProbesRunSideBySideUpToTheLimitAndCancelEndsThemQuietly) {
    Tally tally;
    const SilentHosts silent(tally, 2, 9);
    const quint16 port = silent.port;
    Search search(loopbackPlan(2, 9), {port}, {60000, 60000, 4});
    ControllerFinder &finder = search.finder;
    EXPECT_TRUE(search.found.isEmpty() && search.nothing.isEmpty())
        << "nothing is signalled from within start()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tally.accepted == 4; }, WAIT_MS));
    QTest::qWait(200);
    EXPECT_EQ(tally.accepted, 4) << "no fifth probe while four are open";
    EXPECT_EQ(tally.open, 4);
    EXPECT_EQ(finder.open(), 4);

    finder.cancel();
    EXPECT_FALSE(finder.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tally.open == 0; }, WAIT_MS));
    QTest::qWait(100);
    EXPECT_EQ(tally.accepted, 4) << "nothing is started after a cancel";
    EXPECT_TRUE(search.found.isEmpty());
    EXPECT_TRUE(search.nothing.isEmpty());
    EXPECT_EQ(tally.received, 0);

    // A cancelled finder starts afresh.
    finder.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tally.accepted == 8; }, WAIT_MS));
    finder.cancel();
}

TEST(ControllerFinder, AnUnansweredAttemptIsGivenUpAfterTheConnectTime) {
    const quint16 port = freePort(3);
    Unanswered unanswered(3, port);
    Search search(loopbackPlan(3, 3), {port}, {300, 60000, 4});
    ControllerFinder &finder = search.finder;
    ASSERT_TRUE(search.waitForEnd());
    EXPECT_EQ(search.nothing.size(), 1);
    EXPECT_EQ(finder.probed(), 1);
    EXPECT_EQ(finder.nothingFoundLine(), "No controller found in 127.0.0.0/24 (lo)");
}

TEST(ControllerFinder, AHostThatRefusesHasItsOtherPortsProbedNext) {
    // One probe at a time: port by port alone, the controller on the second port of the first
    // host would come after every host's first port.
    Tally tally;
    StandIn controller(tally, 2, 0, Reply::Position);
    Search search(loopbackPlan(2, 21), {freePort(2), controller.port()}, quick(1));
    ControllerFinder &finder = search.finder;
    ASSERT_TRUE(search.waitForEnd());
    ASSERT_EQ(search.found.size(), 1);
    EXPECT_EQ(finder.probed(), 2);
    EXPECT_EQ(finder.total(), 40);
}

TEST(ControllerFinder, TheConsolesOwnPlanetariumServerIsNoController) {
    // It passes the controller's reports on, so on the own address it speaks like one.
    Tally tally;
    StandIn ownServer(tally, 2, 0, Reply::Position);
    StandIn controller(tally, 3, ownServer.port(), Reply::Position);
    ControllerFinder finder(loopbackPlan(2, 3, 2), {ownServer.port(), freePort(2)});
    finder.skipOwnPort(ownServer.port());
    QSignalSpy found(&finder, &ControllerFinder::found);
    finder.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !found.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(found[0][0].toString(), "127.0.0.3");
    EXPECT_EQ(finder.total(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tally.open == 0; }, WAIT_MS));
    EXPECT_EQ(tally.accepted, 1) << "the own address was not tried on the server's port";
}

TEST(ControllerFinder, NothingToSearchEndsAtOnceWithItsOwnWord) {
    struct Case {
        const char *what;
        scan_plan::Plan plan;
        QList<quint16> ports;
        QString line;
    };
    const Case cases[] = {
        {"no network", scan_plan::Plan{}, ControllerFinder::defaultPorts(),
         "No controller found: no private network to search"},
        {"no port", loopbackPlan(2, 3), {}, "No controller found in 127.0.0.0/24 (lo)"},
    };
    for (const Case &c : cases) {
        Search search(c.plan, c.ports, {});
        EXPECT_TRUE(search.nothing.isEmpty()) << "not from within start(): " << c.what;
        ASSERT_TRUE(search.waitForEnd()) << c.what;
        EXPECT_EQ(search.nothing.size(), 1) << c.what;
        EXPECT_EQ(search.finder.nothingFoundLine(), c.line) << c.what;
    }
}

TEST(ControllerFinder, TextsNameWhatIsSearched) {
    const scan_plan::Plan plan =
        scan_plan::makePlan({{"eth0", QHostAddress("192.168.1.37").toIPv4Address(), 24, true},
                             {"eth1", QHostAddress("10.1.7.9").toIPv4Address(), 16, false}});
    ControllerFinder finder(plan);
    EXPECT_EQ(finder.total(), (254 + 256) * 11);
    EXPECT_EQ(finder.progressLine(),
              "Searching 192.168.1.0/24 (eth0), 10.1.7.0/24 (eth1, the part of 10.1.0.0/16 "
              "around this machine): 0 of 5610 addresses tried");
    finder.texts.nothingFound = "Nichts in %1";
    finder.texts.limited = "%1 (%2, Teil von %3)";
    EXPECT_EQ(finder.nothingFoundLine(),
              "Nichts in 192.168.1.0/24 (eth0), 10.1.7.0/24 (eth1, Teil von 10.1.0.0/16)");
}

// The placeholders of a text, in order of appearance.
QStringList placeholders(const QString &text) {
    QStringList found;
    for (const QRegularExpressionMatch &m : QRegularExpression("%\\d").globalMatch(text))
        found.append(m.captured());
    found.sort();
    return found;
}

TEST(ControllerFinder, LanguageFilesWordEveryTextWithItsPlaceholders) {
    const controller_finder::Texts builtIn;
    for (const char *file : {"/data/mountrix_remote.lng", "/data/mountrix_remote.de.lng"}) {
        const language::TOBJECT_LIST saved = language::OBJECT_LIST;
        language::OBJECT_LIST = language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR) + file);
        controller_finder::Texts texts;
        controller_finder::translate(texts);
        for (const controller_finder::TextKey &key : controller_finder::TEXT_KEYS) {
            const QString caption = language::GETCAPTION(controller_finder::TEXTS_SECTION,
                                                         QString::fromLatin1(key.name), "");
            EXPECT_FALSE(caption.isEmpty()) << file << " " << key.name;
            EXPECT_EQ(texts.*key.text, caption) << file << " " << key.name;
            EXPECT_EQ(placeholders(caption), placeholders(builtIn.*key.text))
                << file << " " << key.name;
            if (QString::fromLatin1(file).endsWith("/mountrix_remote.lng")) {
                EXPECT_EQ(caption, builtIn.*key.text)
                    << "the English file says what the program says without it: " << key.name;
            }
        }
        language::OBJECT_LIST = saved;
    }
}
