// The simulated mount on simulated time: slews, lock, refusals, meridian alerts, park, flip,
// manual moves, emergency and IO.
#include "frame/button_flags.h"
#include "sim_model.h"
#include "sky/convert.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cmath>

using namespace ctrl_protocol;
using sim::TMount;

namespace {

constexpr double DEG = 3600;
constexpr double START_JD = 2460389.5; // 2024-03-20 0 h UT

struct MountTest : ::testing::Test {
    sim::TMountSettings settings;
    std::unique_ptr<TMount> mount;
    double sunRa = 0, sunDec = -80 * DEG; // out of the way unless a test moves it
    QList<TCtrlMsg> sent;                 // everything the mount reported, in order

    void SetUp() override { make(); }

    void make() {
        mount = std::make_unique<TMount>(settings, START_JD);
        mount->setSunSource([this](double, double &ra, double &dec) {
            ra = sunRa;
            dec = sunDec;
            return true;
        });
    }

    // New reports since the last call.
    QList<TCtrlMsg> take() {
        QList<TCtrlMsg> out;
        for (const QByteArray &m : mount->takeOutbox())
            out.append(decodeCtrl(m));
        sent += out;
        return out;
    }

    // RA of a position at the given hour angle now.
    double raAt(double ha) const { return convert::CHECKBOUND(mount->LST() - ha, 0, 1296000); }

    // Advances in steps until the state is reached (or the time runs out).
    bool runUntil(qint32 state, double maxSeconds = 600, double step = 1) {
        for (double t = 0; t < maxSeconds; t += step) {
            mount->advance(step);
            take();
            if (mount->state() == state)
                return true;
        }
        return false;
    }

    static int count(const QList<TCtrlMsg> &msgs, quint8 flags, int value = -1, int ext = -1) {
        int n = 0;
        for (const TCtrlMsg &m : msgs)
            if (m.kind == TCtrlMsg::Kind::ALERT && m.alert.flags == flags &&
                (value < 0 || m.alert.VALUE == value) && (ext < 0 || m.alert.ext == ext))
                ++n;
        return n;
    }
};

double raDiff(double a, double b) {
    return std::fabs(convert::CHECKBOUND(a - b + 648000, 0, 1296000) - 648000);
}

} // namespace

TEST(SimClock, GreenwichSiderealTime) {
    // 2000 January 1, 12 h UT: 18h41m50.548s; 1987 April 10, 0 h UT: 13h10m46.3668s.
    EXPECT_NEAR(sim::gmst(2451545.0), 280.46061837 * 3600, 0.01);
    EXPECT_NEAR(sim::gmst(2446895.5), convert::HOURTOREAL("13h10m46.3668s"), 0.01);
    EXPECT_DOUBLE_EQ(sim::julianDate(0), 2440587.5);
}

TEST(SimSun, FromTheElementsFile) {
    // At the March equinox of 2024 the Sun stands near 0 h, 0 deg.
    double ra = 0, dec = 0;
    ASSERT_TRUE(sim::planetsSun(
        sim::julianDate(QDateTime(QDate(2024, 3, 20), QTime(3, 6), Qt::UTC).toMSecsSinceEpoch()),
        ra, dec));
    EXPECT_LT(raDiff(ra, 0), 1 * DEG);
    EXPECT_NEAR(dec, 0, 1 * DEG);

    // Of date (--equinox jnow) the same Sun stands a third of a degree further east: 24 years
    // of precession, 50 arcseconds a year along the ecliptic.
    double raOfDate = 0, decOfDate = 0;
    ASSERT_TRUE(sim::planetsSunOfDate(
        sim::julianDate(QDateTime(QDate(2024, 3, 20), QTime(3, 6), Qt::UTC).toMSecsSinceEpoch()),
        raOfDate, decOfDate));
    EXPECT_NEAR(raDiff(raOfDate, ra), 24.2 * 50.3 * 0.917, 40); // cos of the obliquity
}

TEST_F(MountTest, GoToSlewsArrivesTracksAndReportsTheLockOnce) {
    const double ra = raAt(-30 * DEG), dec = 40 * DEG;
    mount->goTo(ra, dec);
    QList<TCtrlMsg> first = take();
    ASSERT_EQ(count(first, MSG_GOTO), 1);
    EXPECT_LT(raDiff(first.last().alert.RA, ra), 1);
    EXPECT_NEAR(first.last().alert.DE, dec, 1);
    EXPECT_EQ(mount->state(), CTRL_POINTING);

    mount->advance(2);
    EXPECT_EQ(mount->state(), CTRL_POINTING);
    EXPECT_LT(mount->DEC(), 90 * DEG); // on its way down from the pole

    ASSERT_TRUE(runUntil(CTRL_TRACKING, 60));
    EXPECT_LT(raDiff(mount->RA(), ra), 1);
    EXPECT_NEAR(mount->DEC(), dec, 1);
    EXPECT_FALSE(mount->flipped()); // east of the meridian: normal side
    mount->advance(600);            // tracking holds RA
    take();
    EXPECT_LT(raDiff(mount->RA(), ra), 1);
    EXPECT_EQ(count(sent, MSG_LOCK | MSG_PARK | MSG_FLRNG, MSG_LOCK), 1);
    EXPECT_EQ(mount->targetBits(), MSG_LOCK);

    // Stop holds the hour angle: RA drifts by the sidereal rate, the lock goes.
    const double ha = mount->ha();
    mount->stop();
    mount->advance(3600);
    EXPECT_NEAR(mount->ha(), ha, 1);
    EXPECT_NEAR(raDiff(mount->RA(), ra), 3600 * sim::SIDEREAL_RATE, 2);
    EXPECT_EQ(count(take(), MSG_LOCK | MSG_PARK | MSG_FLRNG, 0), 1);
}

TEST_F(MountTest, GoToRefusalsBelowHorizonAndNearTheSun) {
    mount->goTo(raAt(0), -60 * DEG); // culminates 22 deg below the horizon here
    QList<TCtrlMsg> out = take();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].alert.flags, MSG_HOR);
    EXPECT_EQ(out[0].alert.VALUE, MSG_HOR);
    EXPECT_EQ(mount->state(), CTRL_STOP);

    sunRa = raAt(0);
    sunDec = 0;
    mount->goTo(sunRa + 10 * DEG, 5 * DEG); // about 11 deg from the Sun
    out = take();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].alert.flags, MSG_SUN);
    EXPECT_EQ(out[0].alert.VALUE, 1);
    EXPECT_EQ(mount->state(), CTRL_STOP);
    EXPECT_TRUE(mount->sunAlert());

    // Leaving the Sun's zone: the sun-off report comes before the target report.
    mount->goTo(sunRa + 30 * DEG, 5 * DEG);
    out = take();
    ASSERT_GE(out.size(), 2);
    EXPECT_EQ(out[0].alert.flags, MSG_SUN);
    EXPECT_EQ(out[0].alert.VALUE, 0);
    EXPECT_EQ(count(out, MSG_GOTO), 1);
    EXPECT_EQ(mount->state(), CTRL_POINTING);

    // The Sun check can be switched off.
    settings.sunCheck = false;
    mount->setSettings(settings);
    mount->goTo(sunRa + 1 * DEG, 0);
    EXPECT_EQ(count(take(), MSG_GOTO), 1);
}

TEST_F(MountTest, MeridianFlipRangeFlipPassedAndRangeStop) {
    mount->goTo(raAt(-10 * DEG), 20 * DEG);
    ASSERT_TRUE(runUntil(CTRL_TRACKING, 60));
    take();
    sent.clear();
    // Record the hour angle at which each alert shows up.
    QList<QPair<double, TCtrlMsg>> seen;
    for (int i = 0; i < 200 && mount->state() == CTRL_TRACKING; ++i) {
        mount->advance(30);
        for (const TCtrlMsg &m : take())
            seen.append({mount->ha(), m});
    }
    ASSERT_EQ(seen.size(), 4);
    // Flip range from flip-range (15) degrees before the limit (10): at -5 deg.
    EXPECT_EQ(seen[0].second.alert.flags, MSG_LOCK | MSG_PARK | MSG_FLRNG);
    EXPECT_EQ(seen[0].second.alert.VALUE, MSG_LOCK | MSG_FLRNG);
    EXPECT_NEAR(seen[0].first, -5 * DEG, 0.2 * DEG);
    EXPECT_EQ(seen[1].second.alert.flags, MSG_EXT);
    EXPECT_EQ(seen[1].second.alert.ext, MSG_EXT_FPR);
    EXPECT_NEAR(seen[1].first, 0, 0.2 * DEG);
    // The stop at the limit; the lock goes with it and the flip range stays on show.
    EXPECT_EQ(seen[2].second.alert.flags, MSG_EXT);
    EXPECT_EQ(seen[2].second.alert.ext, MSG_EXT_STP);
    EXPECT_NEAR(seen[2].first, 10 * DEG, 0.2 * DEG);
    EXPECT_EQ(seen[3].second.alert.flags, MSG_LOCK | MSG_PARK | MSG_FLRNG);
    EXPECT_EQ(seen[3].second.alert.VALUE, MSG_FLRNG);
    EXPECT_EQ(mount->state(), CTRL_STOP);
    EXPECT_FALSE(mount->tracking());
    EXPECT_EQ(mount->targetBits(), MSG_FLRNG);

    // A flip now takes the mount through the pole to the other side, still on target.
    const double ra = mount->RA(), dec = mount->DEC();
    mount->flip(true);
    EXPECT_EQ(mount->state(), CTRL_FLIP);
    bool passedPole = false;
    for (int i = 0; i < 120 && mount->state() == CTRL_FLIP; ++i) {
        mount->advance(1);
        take();
        passedPole = passedPole || mount->DEC() > 80 * DEG;
    }
    EXPECT_TRUE(passedPole);
    EXPECT_EQ(mount->state(), CTRL_STOP); // it was not tracking
    EXPECT_TRUE(mount->flipped());
    EXPECT_EQ(count(sent, MSG_FLIP, MSG_FLIP), 1);
    EXPECT_EQ(mount->targetBits(), 0); // out of the flip range
    EXPECT_NEAR(mount->DEC(), dec, 1);
    EXPECT_LT(raDiff(mount->RA(), ra), 60 * sim::SIDEREAL_RATE); // drift of a 45 s flip

    mount->flip(false); // UnFlip back
    ASSERT_TRUE(runUntil(CTRL_STOP, 120));
    EXPECT_FALSE(mount->flipped());
    EXPECT_EQ(count(sent, MSG_FLIP, 0), 1);
}

TEST_F(MountTest, AutomaticFlipAtTheLimitKeepsTracking) {
    settings.autoFlip = true;
    make();
    mount->calibrate(raAt(-1 * DEG), 30 * DEG);
    mount->track();
    for (int i = 0; i < 100 && !mount->flipped(); ++i) {
        mount->advance(30);
        take();
    }
    ASSERT_TRUE(runUntil(CTRL_TRACKING, 120));
    EXPECT_TRUE(mount->flipped());
    EXPECT_EQ(count(sent, MSG_EXT, -1, MSG_EXT_STP), 0);
    EXPECT_EQ(count(sent, MSG_EXT, -1, MSG_EXT_FPR), 1);
}

TEST_F(MountTest, GoToWestOfTheMeridianUsesTheFlippedSide) {
    const double ra = raAt(20 * DEG);
    mount->goTo(ra, 10 * DEG);
    ASSERT_TRUE(runUntil(CTRL_TRACKING, 60));
    EXPECT_TRUE(mount->flipped());
    EXPECT_EQ(count(sent, MSG_FLIP, MSG_FLIP), 1);
    EXPECT_LT(raDiff(mount->RA(), ra), 1);
}

TEST_F(MountTest, ParkAndUnpark) {
    mount->goTo(raAt(-40 * DEG), 30 * DEG);
    ASSERT_TRUE(runUntil(CTRL_TRACKING, 60));
    mount->park();
    EXPECT_EQ(mount->state(), CTRL_TOPARK);
    ASSERT_TRUE(runUntil(CTRL_PARK, 60));
    EXPECT_NEAR(mount->DEC(), 90 * DEG, 1);
    EXPECT_EQ(mount->targetBits(), MSG_PARK);
    EXPECT_EQ(count(sent, MSG_LOCK | MSG_PARK | MSG_FLRNG, MSG_PARK), 1);

    // Parked: go-to, track and manual moves are ignored.
    mount->goTo(raAt(-40 * DEG), 30 * DEG);
    mount->track();
    mount->MANUAL(8, 3);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(mount->state(), CTRL_PARK);

    mount->unpark();
    EXPECT_EQ(mount->state(), CTRL_STOP);
    EXPECT_EQ(count(take(), MSG_LOCK | MSG_PARK | MSG_FLRNG, 0), 1);
}

TEST_F(MountTest, EmergencyStopsAtOnceAndIgnoresCommandsUntilReleased) {
    mount->goTo(raAt(-40 * DEG), 30 * DEG);
    mount->advance(3);
    take();
    mount->emergency(true);
    QList<TCtrlMsg> out = take();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].kind, TCtrlMsg::Kind::EmergencyState);
    EXPECT_EQ(out[0].VALUE, 1);
    EXPECT_EQ(out[1].alert.flags, MSG_EXT);
    EXPECT_EQ(out[1].alert.ext, MSG_EXT_EMR);
    EXPECT_EQ(mount->state(), CTRL_EMERGENCY);

    const double ha = mount->ha(), dec = mount->DEC();
    mount->goTo(raAt(-20 * DEG), 10 * DEG);
    mount->track();
    mount->MANUAL(16, 3);
    mount->flip(true);
    mount->park();
    mount->stop();
    mount->emergency(true); // the console echoing our report: no second report
    mount->advance(30);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(mount->state(), CTRL_EMERGENCY);
    EXPECT_EQ(mount->ha(), ha);
    EXPECT_EQ(mount->DEC(), dec);

    mount->emergency(false);
    out = take();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].kind, TCtrlMsg::Kind::EmergencyState);
    EXPECT_EQ(out[0].VALUE, 0);
    EXPECT_EQ(mount->state(), CTRL_STOP);
    mount->emergency(false); // a release when nothing is held says nothing
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(MountTest, ManualSpeedsAndStop) {
    mount->calibrate(raAt(-30 * DEG), 0);
    struct Case {
        quint16 speed;
        double degreesIn4s;
    } cases[] = {{1, 1}, {2, 4}, {3, 16}};
    for (const Case &c : cases) {
        const double dec = mount->DEC();
        mount->MANUAL(signals_::BUP, c.speed);
        EXPECT_EQ(mount->state(), CTRL_MOVING);
        mount->advance(4);
        mount->MANUAL(0, c.speed);
        EXPECT_EQ(mount->state(), CTRL_STOP);
        EXPECT_NEAR(mount->DEC() - dec, c.degreesIn4s * DEG, 1) << c.speed;
    }
    // Left is east: RA grows. Stopped again, nothing moves.
    const double ra = mount->RA();
    mount->MANUAL(signals_::BLEFT, 2);
    mount->advance(2);
    mount->MANUAL(0, 0);
    EXPECT_NEAR(raDiff(mount->RA(), ra), 2 * DEG, 60);
    const double ha = mount->ha();
    mount->advance(10);
    EXPECT_EQ(mount->ha(), ha);
    // A bad speed moves nothing.
    mount->MANUAL(16, 4);
    EXPECT_EQ(mount->state(), CTRL_STOP);
}

TEST_F(MountTest, CalibrateSetsThePositionWithoutMotion) {
    const double ra = raAt(-15 * DEG);
    mount->calibrate(ra, 12 * DEG);
    EXPECT_LT(raDiff(mount->RA(), ra), 0.01);
    EXPECT_NEAR(mount->DEC(), 12 * DEG, 0.01);
    EXPECT_EQ(mount->state(), CTRL_STOP);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(MountTest, IoLoopReportsInputsWhenTheyChange) {
    mount->ioDirection(1, 0b1010); // bits 1 and 3 are inputs
    mount->ioSet(1, 0b0101);
    EXPECT_TRUE(take().isEmpty()); // without the loop no input changes

    settings.ioLoop = true;
    mount->setSettings(settings); // the existing outputs now reach the inputs
    QList<TCtrlMsg> out = take();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].kind, TCtrlMsg::Kind::IoReport);
    EXPECT_EQ(out[0].block, 1);
    EXPECT_EQ(out[0].bits, 0b1111);

    mount->ioSet(1, 0b0001); // bit 2 of an output drops: input 3 goes
    out = take();
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].bits, 0b0011);
    mount->ioSet(1, 0b0001); // no change, no report
    mount->ioSet(0, 1);      // blocks outside 1..32 are ignored
    mount->ioSet(33, 1);
    mount->ioDirection(40, 1);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(MountTest, CommandsArriveThroughTheirMessages) {
    // The decoded console bytes reach the same commands.
    mount->HANDLE(decodeConsole(encodeGoto(raAt(-20 * DEG), 25 * DEG)));
    EXPECT_EQ(mount->state(), CTRL_POINTING);
    mount->HANDLE(decodeConsole(encodeButtons(4, 0))); // Stop
    EXPECT_EQ(mount->state(), CTRL_STOP);
    mount->HANDLE(decodeConsole(encodeButtons(2, 0))); // Track
    EXPECT_EQ(mount->state(), CTRL_TRACKING);
    mount->HANDLE(decodeConsole(encodeButtons(256, 256))); // Park
    EXPECT_EQ(mount->state(), CTRL_TOPARK);
    mount->HANDLE(decodeConsole(encodeButtons(512, 512))); // Unpark
    EXPECT_EQ(mount->state(), CTRL_STOP);
    const double ra = raAt(-50 * DEG);
    mount->HANDLE(decodeConsole(encodeCalibrate(ra, -5 * DEG)));
    EXPECT_LT(raDiff(mount->RA(), ra), 0.01);
    EXPECT_NEAR(mount->DEC(), -5 * DEG, 0.01);
    mount->HANDLE(decodeConsole(encodeButtons(1024, 0))); // Flip
    EXPECT_EQ(mount->state(), CTRL_FLIP);
    mount->HANDLE(decodeConsole(encodeEmergency(true)));
    EXPECT_EQ(mount->state(), CTRL_EMERGENCY);
    mount->HANDLE(decodeConsole(encodeEmergency(false)));
    EXPECT_EQ(mount->state(), CTRL_STOP);

    // The position report carries what the model says.
    const TCtrlMsg report = decodeCtrl(mount->positionReport());
    ASSERT_EQ(report.kind, TCtrlMsg::Kind::POSITION);
    EXPECT_EQ(report.pos.state, CTRL_STOP);
    EXPECT_LT(raDiff(report.pos.raRanged(), mount->RA()), 0.1);
    EXPECT_NEAR(report.pos.DE, mount->DEC(), 0.01);
    EXPECT_LT(raDiff(report.pos.lstRanged(), mount->LST()), 0.1);
}

TEST_F(MountTest, GreetingTellsTheTargetAndFlipStateAlsoWhenClear) {
    // A console that reconnects may still show a lock and a flip that ended meanwhile.
    const auto greeting = [this] {
        QList<TCtrlMsg> out;
        for (const QByteArray &m : mount->greeting())
            out.append(decodeCtrl(m));
        return out;
    };
    QList<TCtrlMsg> hello = greeting();
    ASSERT_FALSE(hello.isEmpty());
    EXPECT_EQ(hello[0].kind, TCtrlMsg::Kind::POSITION);
    EXPECT_EQ(count(hello, MSG_LOCK | MSG_PARK | MSG_FLRNG, 0), 1);
    EXPECT_EQ(count(hello, MSG_FLIP, 0), 1);

    mount->goTo(raAt(20 * DEG), 30 * DEG); // west of the meridian: flipped side
    ASSERT_TRUE(runUntil(CTRL_TRACKING, 60));
    hello = greeting();
    EXPECT_EQ(count(hello, MSG_LOCK | MSG_PARK | MSG_FLRNG, MSG_LOCK), 1);
    EXPECT_EQ(count(hello, MSG_FLIP, MSG_FLIP), 1);
}
