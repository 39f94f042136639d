// INDI's "Standard LX200" driver (indi_lx200generic under indiserver, switched to its TCP
// connection) drives the console, as KStars/Ekos and PHD2 do; every step is checked at the
// simulator. The INDI programs run as the user would run them, on a port of the test's
// choosing, reached over loopback only.
#include "lx200_console.h"
#include "sky/equinox.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

using namespace lx200test;
using namespace ctrl_protocol;

namespace {

const QString DEVICE = QStringLiteral("Standard LX200");

// A port nobody listens on at the moment.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class Indi {
public:
    Indi() : port(freePort()) {
        // The driver keeps its configuration in a fresh home of its own; its local socket is
        // the test's own, so that servers of parallel tests never meet.
        static int count = 0;
        const QString home = mrtest::freshDir(QStringLiteral("indi%1").arg(++count));
        server.setProcessEnvironment(mrtest::environmentWithHome(home));
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("indiserver"),
                     {"-p", QString::number(port), "-u", home + "/socket", "indi_lx200generic"});
    }
    ~Indi() {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }
    static bool installed() {
        return !QStandardPaths::findExecutable("indiserver").isEmpty() &&
               !QStandardPaths::findExecutable("indi_lx200generic").isEmpty();
    }

    // Runs one of INDI's tools while the console goes on serving; its output.
    QByteArray run(const QString &tool, QStringList arguments, int *exitCode = nullptr) {
        QProcess process;
        arguments.prepend(QString::number(port));
        arguments.prepend("-p");
        process.start(tool, arguments);
        (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }
    bool set(const QString &assignment) {
        int code = -1;
        run("indi_setprop", {DEVICE + "." + assignment}, &code);
        return code == 0;
    }
    // One element's value ("PROPERTY.ELEMENT").
    QString get(const QString &element) {
        return QString::fromUtf8(run("indi_getprop", {"-1", "-t", "3", DEVICE + "." + element}))
            .trimmed();
    }
    double number(const QString &element) { return get(element).toDouble(); }
    // Waits until an element holds VALUE.
    bool waitFor(const QString &element, const QString &value, int ms = WAIT_MS) {
        return QTest::qWaitFor([&] { return get(element) == value; }, ms);
    }
    bool serving() {
        return QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            WAIT_MS);
    }

    QProcess server;
    quint16 port;
};

class IndiLx200 : public Lx200Console {
protected:
    void SetUp() override {
        if (!Indi::installed())
            GTEST_SKIP() << "INDI (indi-bin) is not installed";
        Lx200Console::SetUp();
        if (HasFatalFailure())
            return;
        indi = std::make_unique<Indi>();
        ASSERT_TRUE(indi->serving()) << indi->server.readAll().constData();
        ASSERT_TRUE(indi->waitFor("CONNECTION_MODE.CONNECTION_TCP", "Off"));
        ASSERT_TRUE(indi->set("CONNECTION_MODE.CONNECTION_TCP=On"));
        ASSERT_TRUE(indi->set("DEVICE_ADDRESS.ADDRESS;PORT=127.0.0.1;" +
                              QString::number(server->serverPort())));
        ASSERT_TRUE(indi->set("CONNECTION.CONNECT=On"));
        ASSERT_TRUE(indi->waitFor("CONNECTION.CONNECT", "On"))
            << indi->server.readAll().constData();
        if (qEnvironmentVariableIsSet("LX200_TEST_TRACE"))
            qInfo().noquote() << indi->run("indi_getprop", {"-t", "3", DEVICE + ".*.*"});
    }
    void TearDown() override {
        indi.reset();
        Lx200Console::TearDown();
    }

    // Sends INDI a go-to (or sync) in its own coordinates of date, hours and degrees.
    bool coordinates(const char *mode, double ra, double dec) {
        return indi->set(QStringLiteral("ON_COORD_SET.%1=On").arg(mode)) &&
               indi->set(QStringLiteral("EQUATORIAL_EOD_COORD.RA;DEC=%1;%2")
                             .arg(ra / HOUR, 0, 'f', 6)
                             .arg(dec / DEG, 0, 'f', 6));
    }
    // The simulator's position is within 60" of a position of date.
    bool simAt(double ra, double dec, int ms = 60000) {
        const visibility::EquatorialPosition j2000 =
            equinox::apparentToJ2000(ra, dec, session->utcNow());
        return QTest::qWaitFor(
            [&] { return separation(simMount().RA(), simMount().DEC(), j2000.ra, j2000.dec) < 60; },
            ms);
    }

    std::unique_ptr<Indi> indi;
};

} // namespace

TEST_F(IndiLx200, GoToSyncAndAbort) {
    double ra = 0, dec = 0;
    highEast(ra, dec);
    ASSERT_TRUE(coordinates("TRACK", ra, dec));
    EXPECT_TRUE(simAt(ra, dec)) << simMount().RA() << " " << simMount().DEC();
    EXPECT_TRUE(waitForState(CTRL_TRACKING));
    // INDI reports where the mount points, in its coordinates of date.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return separation(indi->number("EQUATORIAL_EOD_COORD.RA") * HOUR,
                              indi->number("EQUATORIAL_EOD_COORD.DEC") * DEG, ra, dec) < 60;
        },
        WAIT_MS));

    // Sync: the controller is calibrated at the position INDI names.
    const double syncRa = std::fmod(ra + 0.1 * HOUR, 24 * HOUR), syncDec = dec - 0.5 * DEG;
    ASSERT_TRUE(coordinates("SYNC", syncRa, syncDec));
    EXPECT_TRUE(simAt(syncRa, syncDec, WAIT_MS));

    // A go-to far away, aborted on its way.
    const double farRa = std::fmod(ra + 22 * HOUR, 24 * HOUR); // two hours west
    ASSERT_TRUE(coordinates("TRACK", farRa, 10 * DEG));
    ASSERT_TRUE(waitForState(CTRL_POINTING));
    ASSERT_TRUE(indi->set("TELESCOPE_ABORT_MOTION.ABORT=On"));
    EXPECT_TRUE(waitForState(CTRL_STOP, 5000)) << simMount().state();
    EXPECT_GT(separation(simMount().RA(), simMount().DEC(), farRa, 10 * DEG), 3600);
}

TEST_F(IndiLx200, MotionRatesAndPark) {
    // Away from the pole, where the simulator starts.
    double ra = 0, dec = 0;
    highEast(ra, dec);
    ASSERT_TRUE(coordinates("TRACK", ra, 30 * DEG));
    ASSERT_TRUE(simAt(ra, 30 * DEG));

    struct Case {
        const char *rate; // 1x guide (:RG#) .. 4x fastest (:RS#)
        const char *motion;
        const char *element;
        double degreesPerSecond; // the simulator's speed for the rate
    } cases[] = {
        {"1x", "TELESCOPE_MOTION_NS", "MOTION_NORTH", 0.25},
        {"4x", "TELESCOPE_MOTION_WE", "MOTION_WEST", 4.0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(indi->set(QStringLiteral("TELESCOPE_SLEW_RATE.%1=On").arg(c.rate))) << c.rate;
        const double decBefore = simMount().DEC(), haBefore = simMount().ha();
        ASSERT_TRUE(indi->set(QStringLiteral("%1.%2=On").arg(c.motion, c.element))) << c.element;
        ASSERT_TRUE(waitForState(CTRL_MOVING)) << c.element;
        QTest::qWait(1000);
        ASSERT_TRUE(indi->set(QStringLiteral("%1.%2=Off").arg(c.motion, c.element))) << c.element;
        EXPECT_TRUE(QTest::qWaitFor([&] { return simMount().state() != CTRL_MOVING; }, 5000))
            << c.element;
        // North raises the Dec, west the hour angle; each at its rate (the second it ran,
        // give or take the tools' start-up).
        const double moved = std::string(c.element) == "MOTION_NORTH" ? simMount().DEC() - decBefore
                                                                      : simMount().ha() - haBefore;
        EXPECT_GT(moved, 0.5 * c.degreesPerSecond * DEG) << c.element;
        EXPECT_LT(moved, 6 * c.degreesPerSecond * DEG) << c.element;
    }

    ASSERT_TRUE(indi->set("TELESCOPE_PARK.PARK=On"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return simMount().state() == CTRL_PARK; }, 60000))
        << simMount().state();
    EXPECT_TRUE(indi->waitFor("TELESCOPE_PARK.PARK", "On", 5000));
}
