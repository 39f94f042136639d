// Raw LX200 clients against the console and the simulator: what reaches the mount, how long a
// client's motion outlives it, refusals, and the clients that are dropped.
#include "frame/platform.h"
#include "frame/settings.h"
#include "links/journal.h"
#include "links/lx200_protocol.h"
#include "lx200_console.h"
#include "sky/equinox.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace lx200test;
using ctrl_protocol::CTRL_MOVING;
using ctrl_protocol::CTRL_POINTING;

namespace {

QByteArray goToText(double ra, double dec) {
    return ":Sr" + lx200::formatRa(ra, true).chopped(1) + "#:Sd" +
           lx200::formatDec(dec, true).chopped(1) + "#:MS#";
}

} // namespace

TEST_F(Lx200Console, GoToInTheSpokenEquinoxReachesTheMount) {
    RawClient client(server->serverPort());
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.ask("\x06", 1), "P");
    double ra = 0, dec = 0;
    highEast(ra, dec);
    // Stellarium's go-to, with its leading '#', its :Q# and the 0xDF degree sign.
    QByteArray text = "#:Q#" + goToText(ra, dec);
    text.replace('*', '\xdf');
    EXPECT_EQ(client.ask(text, 3), "110");
    ASSERT_TRUE(waitForState(CTRL_POINTING));
    // The clients speak the apparent place of date; the simulator points in J2000.
    const visibility::EquatorialPosition j2000 =
        equinox::apparentToJ2000(std::round(ra / 15) * 15, dec, session->utcNow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return simMount().state() != CTRL_POINTING; }, 60000));
    EXPECT_LT(separation(simMount().RA(), simMount().DEC(), j2000.ra, j2000.dec), 30);
    // And the client reads the position back in its equinox, Dec as Stellarium reads it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return client.ask(":GR#") == lx200::formatRa(ra, true) &&
                   client.ask(":GD#") == lx200::formatDec(dec, true);
        },
        5000))
        << client.got.constData();
    EXPECT_EQ(client.ask(":D#"), "#");

    // :Q# stops a slew; nothing is left latched: the next go-to goes out.
    EXPECT_EQ(client.ask(goToText(ra, 30 * DEG), 3), "110");
    ASSERT_TRUE(waitForState(CTRL_POINTING));
    client.send(":Q#");
    ASSERT_TRUE(QTest::qWaitFor([&] { return simMount().state() != CTRL_POINTING; }, 5000));
    EXPECT_EQ(client.ask(goToText(ra, 30 * DEG), 3), "110");
    EXPECT_TRUE(waitForState(CTRL_POINTING));
}

// SkySafari's connect: date, time, site and offset set, each answered as a hand box does, none
// applied to the console's site; the site read back is the console's, west positive.
TEST_F(Lx200Console, SiteAndTimeFromTheAppAreAnsweredNotApplied) {
    RawClient client(server->serverPort());
    ASSERT_TRUE(client.connected());
    const QString lat = params::GET_PARAM("Lat"), lon = params::GET_PARAM("Long");
    EXPECT_EQ(client.ask(":SC01/03/27#"), "1Updating Planetary Data#" + QByteArray(30, ' ') + "#");
    EXPECT_EQ(client.ask(":SL21:16:44#:SG-01.0#:St-33*52#:Sg210*00#", 4), "1111");
    EXPECT_EQ(params::GET_PARAM("Lat"), lat);
    EXPECT_EQ(params::GET_PARAM("Long"), lon);
    EXPECT_EQ(client.ask(":Gt#"), "+52*25#");
    EXPECT_EQ(client.ask(":Gg#"), "353*02#");
    EXPECT_EQ(client.ask(":GVP#"), "Mountrix Remote#");
}

// The journal names the app and what became of its go-to.
TEST_F(Lx200Console, TheJournalListsTheAppsGoTo) {
    Journal journal(mrtest::freshDir("journal"));
    journal.watch(*session, *gateway);
    RawClient client(server->serverPort());
    ASSERT_TRUE(client.connected());
    double ra = 0, dec = 0;
    highEast(ra, dec);
    EXPECT_EQ(client.ask(goToText(ra, dec), 3), "110");
    session->emergency(true);
    EXPECT_TRUE(client.ask(goToText(ra, dec)).startsWith("112"));
    journal.flush();
    const QStringList lines =
        QString::fromUtf8(mrtest::readFile(journal.path())).split('\n', Qt::SkipEmptyParts);
    QStringList goTos;
    for (const QString &line : lines)
        if (line.contains("\tLX200 127.0.0.1\tgo-to"))
            goTos << line.section('\t', 3);
    EXPECT_EQ(goTos, (QStringList{"sent", "refused: emergency stop"}))
        << lines.join('\n').toStdString();
}

TEST_F(Lx200Console, MotionEndsWithTheClient) {
    struct Case {
        const char *name;
        bool disconnect;
        int limitMs;
    } cases[] = {{"disconnects", true, 1000}, {"goes silent", false, 4000}};
    for (const Case &c : cases) {
        auto client = std::make_unique<RawClient>(server->serverPort());
        ASSERT_TRUE(client->connected()) << c.name;
        client->send(":RG#:Mn#");
        ASSERT_TRUE(waitForState(CTRL_MOVING)) << c.name;
        QElapsedTimer since;
        since.start();
        if (c.disconnect)
            client.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return simMount().state() != CTRL_MOVING; }, 10000))
            << c.name;
        EXPECT_LT(since.elapsed(), c.limitMs) << c.name;
    }
}

TEST_F(Lx200Console, PollingKeepsAHeldDirection) {
    RawClient client(server->serverPort());
    ASSERT_TRUE(client.connected());
    client.send(":RG#:Mw#");
    ASSERT_TRUE(waitForState(CTRL_MOVING));
    for (int i = 0; i < 8; ++i) { // 4 s of polls, as the apps do
        QTest::qWait(500);
        client.ask(":GR#");
        ASSERT_EQ(simMount().state(), CTRL_MOVING) << i;
    }
    client.send(":Qw#");
    EXPECT_TRUE(QTest::qWaitFor([&] { return simMount().state() != CTRL_MOVING; }, 5000));
}

TEST_F(Lx200Console, EmergencyStopRefusesGoToWithAReason) {
    session->emergency(true);
    RawClient client(server->serverPort());
    ASSERT_TRUE(client.connected());
    double ra = 0, dec = 0;
    highEast(ra, dec);
    const QByteArray answer = client.ask(goToText(ra, dec));
    EXPECT_TRUE(answer.startsWith("112")) << answer.constData();
    EXPECT_TRUE(answer.contains("emergency")) << answer.constData();
    QTest::qWait(500);
    EXPECT_NE(simMount().state(), CTRL_POINTING);
}

TEST_F(Lx200Console, DropsGarbageAndRefusedClients) {
    server->idleTimeout = 300;
    RawClient garbage(server->serverPort());
    ASSERT_TRUE(garbage.connected());
    for (int i = 0; i < 10 && garbage.socket.state() == QAbstractSocket::ConnectedState; ++i) {
        garbage.send("garbage#:XYZ#");
        QTest::qWait(100);
    }
    EXPECT_TRUE(garbage.closedByServer(3000));
    RawClient polling(server->serverPort());
    ASSERT_TRUE(polling.connected());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(polling.ask(":GR#").endsWith('#'));
        QTest::qWait(100);
    }
    EXPECT_EQ(polling.socket.state(), QAbstractSocket::ConnectedState);

    params::SET_PARAM("LX200_Clients", "127.0.0.2");
    RawClient refused(server->serverPort());
    EXPECT_TRUE(refused.closedByServer(5000));
}

TEST_F(Lx200Console, AtTheCapANewcomerReplacesTheQuietestClient) {
    server->maxClients = 2;
    RawClient polling(server->serverPort()), quiet(server->serverPort());
    ASSERT_TRUE(polling.connected() && quiet.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == 2; }, WAIT_MS));
    QTest::qWait(50);
    EXPECT_TRUE(polling.ask(":GR#").endsWith('#'));
    RawClient newcomer(server->serverPort());
    ASSERT_TRUE(newcomer.connected());
    EXPECT_TRUE(quiet.closedByServer());
    EXPECT_TRUE(newcomer.ask(":GD#").endsWith('#'));
    EXPECT_EQ(polling.socket.state(), QAbstractSocket::ConnectedState);
}

// A connection that never sent a command gives way first, even when it came after the app
// that last spoke: holding a place is not using it.
TEST_F(Lx200Console, AtTheCapASilentNewerClientGivesWayBeforeAnAppThatSpoke) {
    server->maxClients = 2;
    RawClient app(server->serverPort());
    ASSERT_TRUE(app.connected());
    EXPECT_TRUE(app.ask(":GR#").endsWith('#'));
    QTest::qWait(50);
    RawClient silent(server->serverPort());
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == 2; }, WAIT_MS));
    RawClient newcomer(server->serverPort());
    ASSERT_TRUE(newcomer.connected());
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_TRUE(newcomer.ask(":GD#").endsWith('#'));
    EXPECT_TRUE(app.ask(":GR#").endsWith('#'));
}

// The serial-style port: a program opens the pseudo-terminal through its stable link.
TEST_F(Lx200Console, PseudoTerminalGoToAndStop) {
    const QString link = mrtest::homeDir() + "/run/lx200";
    lx200::Lx200Terminal terminal(*gateway, *mount, link);
    ASSERT_TRUE(terminal.isOpen());
    ASSERT_EQ(terminal.link(), link);
    const int fd = ::open(link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios mode{};
    ::tcgetattr(fd, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(fd, TCSANOW, &mode);
    const auto ask = [fd](const QByteArray &text, int count) {
        (void)::write(fd, text.constData(), size_t(text.size()));
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                char buffer[256];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, int(n));
                return got.size() >= count;
            },
            WAIT_MS);
        return got;
    };
    double ra = 0, dec = 0;
    highEast(ra, dec);
    EXPECT_EQ(ask(goToText(ra, 20 * DEG), 3), "110");
    ASSERT_TRUE(waitForState(CTRL_POINTING));
    (void)ask(":Q#", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return simMount().state() != CTRL_POINTING; }, 5000));
    // Stellarium's poll, with its leading '#'; it reads the Dec only in this form.
    const QByteArray poll = ask("#:GR##:GD#", 19);
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d#[+-]\d\d\*\d\d:\d\d#$)")
                    .match(QString::fromLatin1(poll))
                    .hasMatch())
        << poll.constData();
    ::close(fd);
    // A program that closed it is gone; the next one that opens it is served.
    QTest::qWait(300);
    const int again = ::open(link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(again, 0);
    ::tcgetattr(again, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(again, TCSANOW, &mode);
    (void)::write(again, "\x06", 1);
    QByteArray got;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            char byte = 0;
            if (::read(again, &byte, 1) == 1)
                got += byte;
            return got == "P";
        },
        WAIT_MS));
    ::close(again);
}

// A real serial device: the other side of a pseudo-terminal of the test's own stands in for
// the app on a serial line.
TEST_F(Lx200Console, SerialDeviceIsServed) {
    const platform::PseudoTerminal app = platform::openPseudoTerminal();
    ASSERT_GE(app.handle, 0);
    lx200::Lx200SerialLine line(*gateway, *mount, app.path);
    ASSERT_TRUE(line.isOpen());
    (void)platform::writeTerminal(app.handle, "\x06:GD#", 5);
    QByteArray got;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            char buffer[64];
            const qint64 n = platform::readTerminal(app.handle, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
            return got.endsWith('#');
        },
        WAIT_MS));
    EXPECT_TRUE(got.startsWith("P+") || got.startsWith("P-")) << got.constData();
    platform::closeHandle(app.handle);
}

// The service opens what the parameters ask for, and follows them when they change.
TEST_F(Lx200Console, ServiceFollowsTheParameters) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    params::SET_PARAM("LX200_Port", QString::number(port));
    params::SET_PARAM("LX200_Server", "Off");
    lx200::Lx200Service service(*session, *gateway);
    service.reopen();
    EXPECT_FALSE(service.server());
    EXPECT_FALSE(service.terminal());
    params::SET_PARAM("LX200_Server", "On");
    service.reopen();
    ASSERT_TRUE(service.server());
    EXPECT_TRUE(service.server()->listening());
    EXPECT_EQ(service.server()->serverPort(), port);
    ASSERT_TRUE(service.terminal());
    const QString link = settings::lx200TerminalLink();
    EXPECT_EQ(service.terminal()->link(), link);
    EXPECT_EQ(platform::linkTarget(link), service.terminal()->path());
    params::SET_PARAM("LX200_Server", "Off");
    service.reopen();
    EXPECT_FALSE(service.server());
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}
