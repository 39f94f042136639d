// The driver as INDI clients meet it: under a real indiserver, against the simulator, driven
// only with indi_setprop, indi_getprop and indi_eval.
#include "indi_rig.h"
#include "sim_process.h"
#include "sky/convert.h"
#include "sky/equinox.h"
#include "test_env.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

using mrtest::IndiServer;

// A winter night at the simulator's site (52.4 N, 7.0 E): Orion's nebula rises in the east,
// 1.2 h before it crosses the meridian, and the Sun is far below the horizon.
const QString NIGHT = QStringLiteral("2027-01-03T21:00:00Z");
// M 42 (J2000), arcseconds.
constexpr double M42_RA = (5 * 3600 + 35 * 60 + 17.3) * 15;
constexpr double M42_DEC = -(5 * 3600 + 23 * 60 + 28);

// Seconds of arc between two positions in hours and degrees (small differences).
double arcsecApart(double ra1, double dec1, double ra2, double dec2) {
    double dRa = std::remainder(ra1 - ra2, 24.0) * 15 * 3600 * std::cos(dec1 * M_PI / 180);
    return std::hypot(dRa, (dec1 - dec2) * 3600);
}

class IndiDriver : public ::testing::Test {
protected:
    virtual QStringList simArguments() const {
        return {"--start-time", NIGHT, "--slew-rate", "10", "--verbose"};
    }
    void SetUp() override {
        if (!IndiServer::installed())
            GTEST_SKIP() << "indiserver and its clients are not installed (Debian indi-bin)";
        sim = std::make_unique<mrtest::TSimProcess>(mrtest::freshDir("sim") + "/params.txt",
                                                    simArguments());
        ASSERT_NE(sim->port, 0) << "the simulator did not start";
        ASSERT_TRUE(server.start({IndiServer::driverProgram()})) << "indiserver did not start";
        ASSERT_TRUE(
            server.set("DEVICE_ADDRESS.ADDRESS;PORT=127.0.0.1;" + QString::number(sim->port)));
        ASSERT_TRUE(server.set("CONNECTION.CONNECT=On"));
        ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Connected", 10000));
    }
    void TearDown() override {
        if (sim && stopped)
            ::kill(pid_t(sim->process.processId()), SIGCONT);
    }

    bool state(const QString &property, int value, int seconds) {
        return server.eval(IndiServer::name(property + "._STATE") + "==" + QString::number(value),
                           seconds);
    }
    bool goTo(double ra, double dec) {
        return server.set("EQUATORIAL_EOD_COORD.RA;DEC=" + QString::number(ra, 'f', 8) + ";" +
                          QString::number(dec, 'f', 8));
    }
    void sync(double ra, double dec) {
        ASSERT_TRUE(server.set("ON_COORD_SET.SYNC=On"));
        ASSERT_TRUE(goTo(ra, dec));
        ASSERT_TRUE(IndiServer::waitFor([&] { return near(ra, dec, 2); }, 5000));
        ASSERT_TRUE(server.set("ON_COORD_SET.TRACK=On"));
    }
    bool near(double ra, double dec, double arcsec) {
        return arcsecApart(server.number("EQUATORIAL_EOD_COORD.RA"),
                           server.number("EQUATORIAL_EOD_COORD.DEC"), ra, dec) <= arcsec;
    }
    // Seconds of arc between the go-to the simulator last took (its log) and a position in
    // its own equinox (arcseconds); -1 when it took none.
    double simGoToOff(double ra, double dec) {
        simLog += QString::fromUtf8(sim->process.readAllStandardError());
        QRegularExpressionMatch last;
        auto it = QRegularExpression(R"(go-to (\S+) (\S+) on the)").globalMatch(simLog);
        while (it.hasNext())
            last = it.next();
        if (!last.hasMatch())
            return -1;
        return arcsecApart(convert::HOURTOREAL(last.captured(1)) / 54000,
                           convert::DEGTOREAL(last.captured(2)) / 3600, ra / 54000, dec / 3600);
    }
    void signalSim(int signo) {
        stopped = signo == SIGSTOP;
        ::kill(pid_t(sim->process.processId()), signo);
    }

    std::unique_ptr<mrtest::TSimProcess> sim;
    QString simLog;
    IndiServer server;
    bool stopped = false;
};

// State values in indi_eval's expressions.
enum { IDLE = 0, OK = 1, BUSY = 2, ALERT = 3 };

TEST_F(IndiDriver, GoToM42SettlesOnItsApparentPlaceTracking) {
    const visibility::EquatorialPosition jnow =
        equinox::j2000ToApparent(M42_RA, M42_DEC, QDateTime::currentDateTimeUtc());
    const double ra = jnow.ra / 54000, dec = jnow.dec / 3600;
    ASSERT_TRUE(goTo(ra, dec));
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Pointing", 5000));
    EXPECT_EQ(server.get("EQUATORIAL_EOD_COORD._STATE"), "Busy");
    ASSERT_TRUE(state("EQUATORIAL_EOD_COORD", OK, 40));
    EXPECT_LE(arcsecApart(server.number("EQUATORIAL_EOD_COORD.RA"),
                          server.number("EQUATORIAL_EOD_COORD.DEC"), ra, dec),
              2.0);
    // The controller was sent the catalogue place (its log shows a tenth of a second of time).
    const double off = simGoToOff(M42_RA, M42_DEC);
    EXPECT_GE(off, 0);
    EXPECT_LE(off, 3.0);
    EXPECT_EQ(server.get("MOUNTRIX_STATUS.STATE"), "Tracking");
    EXPECT_EQ(server.get("MOUNTRIX_ALERTS.LOCK"), "Ok");
    EXPECT_EQ(server.get("TELESCOPE_TRACK_STATE.TRACK_ON"), "On");
}

// A controller that speaks the apparent place of date: positions pass unconverted.
class IndiDriverOfDate : public IndiDriver {
protected:
    QStringList simArguments() const override {
        return IndiDriver::simArguments() + QStringList{"--equinox", "jnow"};
    }
};

TEST_F(IndiDriverOfDate, GoToM42SettlesOnItsApparentPlace) {
    ASSERT_TRUE(server.set("MOUNT_EQUINOX.JNOW=On"));
    const visibility::EquatorialPosition jnow =
        equinox::j2000ToApparent(M42_RA, M42_DEC, QDateTime::currentDateTimeUtc());
    const double ra = jnow.ra / 54000, dec = jnow.dec / 3600;
    ASSERT_TRUE(goTo(ra, dec));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Pointing", 5000));
    ASSERT_TRUE(state("EQUATORIAL_EOD_COORD", OK, 40));
    EXPECT_LE(arcsecApart(server.number("EQUATORIAL_EOD_COORD.RA"),
                          server.number("EQUATORIAL_EOD_COORD.DEC"), ra, dec),
              2.0);
    const double off = simGoToOff(jnow.ra, jnow.dec); // sent as it stands
    EXPECT_GE(off, 0);
    EXPECT_LE(off, 3.0);
}

TEST_F(IndiDriver, GoToBelowTheHorizonIsRefusedWithTheReason) {
    ASSERT_TRUE(goTo(12.0, -80.0));
    ASSERT_TRUE(state("EQUATORIAL_EOD_COORD", ALERT, 5));
    EXPECT_TRUE(
        server.waitForText("MOUNTRIX_STATUS.REFUSAL", "Go-to refused: below the horizon", 3000));
    EXPECT_EQ(server.get("MOUNTRIX_ALERTS.HORIZON"), "Alert");
    // The refusal stays until the next go-to.
    sync(3.0, 20.0);
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.REFUSAL", "", 3000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", IDLE, 5));
}

TEST_F(IndiDriver, TheSiteIsTheControllersFromItsParameters) {
    // The simulator's default site: 52d24'54" N, 6d57'57" E.
    EXPECT_TRUE(IndiServer::waitFor(
        [&] { return std::fabs(server.number("GEOGRAPHIC_COORD.LAT") - 52.415) < 1e-3; }, 3000));
    EXPECT_NEAR(server.number("GEOGRAPHIC_COORD.LONG"), 6.96583, 1e-3);
}

TEST_F(IndiDriver, SyncCalibratesAtThePosition) {
    sync(3.5, 25.0);
    EXPECT_EQ(server.get("MOUNTRIX_STATUS.STATE"), "Stop"); // nothing moved
}

TEST_F(IndiDriver, AbortStopsASlewMidway) {
    ASSERT_TRUE(goTo(5.6, -5.4));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Pointing", 5000));
    QTest::qWait(1000);
    ASSERT_TRUE(server.set("TELESCOPE_ABORT_MOTION.ABORT=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 3000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", IDLE, 3));
    const double dec = server.number("EQUATORIAL_EOD_COORD.DEC");
    EXPECT_GT(dec, 10.0) << "stopped on the way, far from the target";
    QTest::qWait(1000);
    EXPECT_NEAR(server.number("EQUATORIAL_EOD_COORD.DEC"), dec, 0.001);
}

TEST_F(IndiDriver, MotionNorthMovesUntilReleased) {
    sync(3.0, 20.0);
    ASSERT_TRUE(server.set("TELESCOPE_SLEW_RATE.SLEW_FAST=On"));
    ASSERT_TRUE(server.set("TELESCOPE_MOTION_NS.MOTION_NORTH=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Moving", 3000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", BUSY, 3));
    QTest::qWait(1000);
    ASSERT_TRUE(server.set("TELESCOPE_MOTION_NS.MOTION_NORTH=Off"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 3000));
    const double dec = server.number("EQUATORIAL_EOD_COORD.DEC");
    EXPECT_GT(dec, 22.0) << "fast is 4 degrees per second";
    QTest::qWait(500);
    EXPECT_NEAR(server.number("EQUATORIAL_EOD_COORD.DEC"), dec, 0.001);
}

TEST_F(IndiDriver, ParkAndUnpark) {
    ASSERT_TRUE(server.set("TELESCOPE_PARK.PARK=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Parked", 30000));
    EXPECT_TRUE(state("TELESCOPE_PARK", OK, 3));
    EXPECT_EQ(server.get("TELESCOPE_PARK.PARK"), "On");
    ASSERT_TRUE(server.set("TELESCOPE_PARK.UNPARK=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 3000));
    EXPECT_TRUE(
        IndiServer::waitFor([&] { return server.get("TELESCOPE_PARK.UNPARK") == "On"; }, 3000));
}

TEST_F(IndiDriver, TrackOnAndOff) {
    ASSERT_TRUE(server.set("TELESCOPE_TRACK_STATE.TRACK_ON=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Tracking", 3000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", OK, 3));
    ASSERT_TRUE(server.set("TELESCOPE_TRACK_STATE.TRACK_OFF=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 3000));
    EXPECT_EQ(server.get("TELESCOPE_TRACK_STATE.TRACK_OFF"), "On");
    ASSERT_TRUE(server.set("TELESCOPE_TRACK_STATE.TRACK_ON=On"));
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Tracking", 3000));
}

TEST_F(IndiDriver, GuidePulseEastIsATimedPressAtTheSlowestSpeed) {
    sync(3.0, 20.0);
    ASSERT_TRUE(server.set("TELESCOPE_SLEW_RATE.SLEW_FAST=On")); // not what a pulse uses
    const double ra = server.number("EQUATORIAL_EOD_COORD.RA");
    ASSERT_TRUE(server.set("TELESCOPE_TIMED_GUIDE_WE.TIMED_GUIDE_E=500"));
    ASSERT_TRUE(state("TELESCOPE_TIMED_GUIDE_WE", IDLE, 3));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 2000));
    // Slow is 0.25 degrees per second: 0.125 degrees (30 s of time) east in 500 ms, and the
    // sky's turning while stopped adds about a second of time; a release that a loaded
    // machine delivers late adds to it, one at the fast speed would give 120 s.
    const double moved = (server.number("EQUATORIAL_EOD_COORD.RA") - ra) * 3600;
    EXPECT_GT(moved, 20.0);
    EXPECT_LT(moved, 60.0);
}

TEST_F(IndiDriver, EmergencyStopIsLatchedUntilReleasedAndConfirmedByTheController) {
    ASSERT_TRUE(server.set("TELESCOPE_TRACK_STATE.TRACK_ON=On"));
    ASSERT_TRUE(server.set("MOUNTRIX_EMERGENCY.STOP=On"));
    ASSERT_TRUE(state("MOUNTRIX_EMERGENCY", ALERT, 3)); // confirmed
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "EMERGENCY STOP", 3000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", ALERT, 3));
    // Latched: the controller takes no go-to, and the stop stays.
    ASSERT_TRUE(goTo(5.6, -5.4));
    QTest::qWait(1000);
    EXPECT_EQ(server.get("MOUNTRIX_STATUS.STATE"), "EMERGENCY STOP");
    EXPECT_EQ(server.get("MOUNTRIX_EMERGENCY.STOP"), "On");
    ASSERT_TRUE(server.set("MOUNTRIX_EMERGENCY.RELEASE=On"));
    ASSERT_TRUE(state("MOUNTRIX_EMERGENCY", IDLE, 3));
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 3000));
}

TEST_F(IndiDriver, SilentControllerTurnsAlertRefusesGoTosAndComesBack) {
    QElapsedTimer since;
    signalSim(SIGSTOP);
    since.start();
    ASSERT_TRUE(state("EQUATORIAL_EOD_COORD", ALERT, 6));
    EXPECT_LE(since.elapsed(), 4000) << "the watchdog's 3 s and a tick";
    EXPECT_EQ(server.get("MOUNTRIX_STATUS.LINK"), "Not responding");
    goTo(5.6, -5.4);
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.REFUSAL",
                                   "Go-to refused: the controller is not responding", 3000));
    EXPECT_EQ(server.get("EQUATORIAL_EOD_COORD._STATE"), "Alert");
    signalSim(SIGCONT);
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Connected", 3000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", IDLE, 3));
    // Nothing of the refused go-to went out.
    QTest::qWait(1000);
    EXPECT_EQ(server.get("MOUNTRIX_STATUS.STATE"), "Stop");
}

TEST_F(IndiDriver, SilentConnectionIsDroppedAfterTenSecondsAndReconnected) {
    signalSim(SIGSTOP);
    // Dropped with a reset; the new connection stands (the system accepts it for the stopped
    // simulator) but is not live until the controller speaks on it.
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Not connected", 15000));
    signalSim(SIGCONT);
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Connected", 5000));
    EXPECT_TRUE(state("EQUATORIAL_EOD_COORD", IDLE, 3));
    ASSERT_TRUE(server.set("TELESCOPE_TRACK_STATE.TRACK_ON=On"));
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Tracking", 3000));
}

TEST_F(IndiDriver, StopGivenWhileTheControllerIsAwayGoesOutFirstWhenItIsBack) {
    const quint16 port = sim->port;
    sim.reset(); // the controller ends: its connection closes
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Not connected", 5000));
    ASSERT_TRUE(server.set("TELESCOPE_ABORT_MOTION.ABORT=On"));
    EXPECT_TRUE(state("TELESCOPE_ABORT_MOTION", OK, 3))
        << "the driver serves its clients meanwhile";
    QTest::qWait(1500); // refused attempts, a little apart
    sim = std::make_unique<mrtest::TSimProcess>(
        mrtest::freshDir("sim-again") + "/params.txt",
        QStringList{"--port", QString::number(port), "--verbose"});
    ASSERT_EQ(sim->port, port);
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Connected", 5000));
    QTest::qWait(500);
    simLog = QString::fromUtf8(sim->process.readAllStandardError());
    const QRegularExpressionMatch first = QRegularExpression("in  ([^\n]*)").match(simLog);
    ASSERT_TRUE(first.hasMatch()) << simLog.toStdString();
    EXPECT_EQ(first.captured(1), "buttons 4 speed 0") << simLog.toStdString();
}

TEST_F(IndiDriver, ChainedServerSeesTheSameProperties) {
    IndiServer chained;
    // What the shell takes as "Mountrix Telescope"@127.0.0.1:PORT.
    ASSERT_TRUE(chained.start({mrtest::DEVICE + "@127.0.0.1:" + QString::number(server.port)}));
    ASSERT_TRUE(chained.waitForText("MOUNTRIX_STATUS.LINK", "Connected", 5000));
    EXPECT_EQ(chained.get("DRIVER_INFO.DRIVER_EXEC"), "indi_mountrix_telescope");
    EXPECT_NEAR(chained.number("EQUATORIAL_EOD_COORD.DEC"),
                server.number("EQUATORIAL_EOD_COORD.DEC"), 0.01);
    // Commands through the chain reach the mount.
    ASSERT_TRUE(chained.set("TELESCOPE_TRACK_STATE.TRACK_ON=On"));
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Tracking", 3000));
    EXPECT_TRUE(chained.waitForText("MOUNTRIX_STATUS.STATE", "Tracking", 3000));
}

} // namespace
