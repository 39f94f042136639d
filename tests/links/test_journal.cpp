// The journal of commands: a line for every command that reaches the session, with its origin
// and result, from the console itself, the planetarium server and a client of the gateway;
// rotated by size.
#include "frame/button_flags.h"
#include "frame/params.h"
#include "links/client_gateway.h"
#include "links/ctrl_session.h"
#include "links/journal.h"
#include "session_peer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ctrl_session;

namespace {

// The journal's lines without their time.
QStringList linesOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        lines << line.section('\t', 1);
    return lines;
}

} // namespace

TEST(Journal, ListsAGoToFromEachOriginWithItsResult) {
    params::clearParams();
    params::INIT_PARAM();
    Peer peer;
    params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
    params::SET_PARAM("TCP_Remote_Port", QString::number(peer.port()));
    params::SET_PARAM("TCP_Server", "On");
    params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
    params::SET_PARAM("TCP_Clients", "127.0.0.1");
    CtrlSession session;
    session.scanPlan = nullptr;
    ClientGateway gateway(session);
    QTemporaryDir folder;
    Journal journal(folder.path() + "/state");
    journal.watch(session, gateway);
    session.startWithoutCycle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.linkIsUp() && peer.socket; }));

    // The console's own go-to (the target fields), a planetarium's, an LX200 client's; then
    // the LX200 client's while the emergency stop is latched.
    EXPECT_EQ(session.goTo(324000, -36000), TSendResult::SENT);
    QTcpSocket planetarium;
    planetarium.connectToHost(QHostAddress::LocalHost, session.STELL->serverPort());
    ASSERT_TRUE(planetarium.waitForConnected(5000));
    QByteArray request(20, '\0');
    request[0] = 20;
    request.replace(12, 8, QByteArray::fromHex("0000008000000020")); // 12h, +45 deg
    planetarium.write(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.size() >= 40; }));
    const ClientOrigin phone{"LX200", "192.168.1.33", newClientId()};
    ClientRequest goTo;
    goTo.kind = RequestKind::GoTo;
    goTo.ra = 3600 * 15 * 5.5;
    goTo.dec = 3600 * 22;
    EXPECT_TRUE(gateway.submit(phone, goTo).accepted());
    session.emergency(true);
    EXPECT_FALSE(gateway.submit(phone, goTo).accepted());

    journal.flush();
    EXPECT_EQ(linesOf(journal.path()),
              QStringList({"console\tgo-to 6h00m00.0s -10d00'00.0\" (J2000)\tsent",
                           "Stellarium 127.0.0.1\tgo-to 12h00m00.0s 45d00'00.0\" (mount's "
                           "equinox)\tsent",
                           "LX200 192.168.1.33\tgo-to 5h30m00.0s 22d00'00.0\" (J2000)\tsent",
                           "console\temergency stop\tsent",
                           "LX200 192.168.1.33\tgo-to 5h30m00.0s 22d00'00.0\" (J2000)\trefused: "
                           "emergency stop"}));
    // Each line starts with its time in UTC.
    QFile file(journal.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QDateTime::fromString(QString::fromUtf8(file.readLine()).section('\t', 0, 0),
                                      Qt::ISODateWithMs)
                    .isValid());
    params::clearParams();
}

// Past its size the file moves to .1, the older ones one further, and only KEPT old files stay;
// a control character in a field never breaks a line apart.
TEST(Journal, RotatesBySizeAndKeepsAFewOldFiles) {
    QTemporaryDir folder;
    Journal journal(folder.path(), 2000);
    const QString line(100, 'x');
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 15; ++i)
            journal.write(QStringLiteral("round %1").arg(round), line, "sent\n\tx");
        journal.flush();
    }
    QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              QStringList({"journal.txt", "journal.txt.1", "journal.txt.2", "journal.txt.3"}));
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(QFileInfo(folder.filePath(name)).size(), 2000 + 15 * 160);
        for (const QString &l : linesOf(folder.filePath(name)))
            EXPECT_EQ(l.count('\t'), 2);
    }
    // The newest round is in the current file, the one before in .1.
    EXPECT_TRUE(linesOf(journal.path()).last().startsWith("round 7"));
    EXPECT_TRUE(linesOf(journal.path() + ".1").last().startsWith("round 6"));
}

TEST(Journal, LivesInTheUsersStateFolder) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(Journal::defaultFolder(), "/somewhere/state/mountrix-remote");
    qputenv("XDG_STATE_HOME", "relative/state"); // not absolute: not taken
    EXPECT_EQ(Journal::defaultFolder(), QDir::homePath() + "/.local/state/mountrix-remote");
    qputenv("XDG_STATE_HOME", saved);
}
