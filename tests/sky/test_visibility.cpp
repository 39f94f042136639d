// Where an object stands now: sidereal time, altitude and azimuth, the Sun, distances, the
// reasons to pass an entry over and the time to the meridian, against values computed outside
// the program.
//
// The reference values come from PyEphem 4.1.4 (Debian's python3-ephem), at a site of
// 52d24'54" N, 6d57'57" E, with refraction off and each position given as of the date, so
// that only the models differ and not the precession from J2000:
//
//   o = ephem.Observer(); o.lat, o.lon = '52:24:54', '6:57:57'; o.pressure = 0
//   o.date = '2024/3/15 21:00:00'
//   b = ephem.FixedBody(); b._ra, b._dec, b._epoch = '5:35:17.3', '-5:23:28', o.date
//   b.compute(o); print(degrees(b.az), degrees(b.alt))  # likewise M31, Polaris, Antares
//   print(degrees(o.sidereal_time()) * 240)             # seconds of time
//   s = ephem.Sun(); s.compute('2024/6/20 20:51'); print(degrees(s.ra) * 3600, ...)
//
// PyEphem adds nutation and aberration (up to about 40") and uses apparent sidereal time
// (within 1.1 s of the mean), which the tolerances cover.
#include "sky/convert.h"
#include "sky/visibility.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace visibility;

namespace {

constexpr double DEG = 3600;       // arcseconds per degree
constexpr double TIME_SECOND = 15; // arcseconds per second of time
const double siteLat = 188694;     // 52d24'54"
const double siteLong = 25077;     // 6d57'57" east

QDateTime utcAt(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// Difference of two angles on the circle, in (-648000, 648000].
double circleDiff(double a, double b) {
    double d = std::fmod(a - b, convert::FULL_CIRCLE);
    if (d > convert::FULL_CIRCLE / 2)
        d -= convert::FULL_CIRCLE;
    if (d <= -convert::FULL_CIRCLE / 2)
        d += convert::FULL_CIRCLE;
    return d;
}

} // namespace

TEST(Visibility, SiderealTime) {
    // Meeus, Astronomical Algorithms, examples 12.a and 12.b: mean sidereal time at Greenwich.
    EXPECT_NEAR(localSiderealTime(utcAt(1987, 4, 10, 0, 0), 0),
                (13 * 3600 + 10 * 60 + 46.3668) * TIME_SECOND, 0.01 * TIME_SECOND);
    EXPECT_NEAR(localSiderealTime(utcAt(1987, 4, 10, 19, 21), 0),
                (8 * 3600 + 34 * 60 + 57.0896) * TIME_SECOND, 0.01 * TIME_SECOND);

    // PyEphem's apparent local sidereal time at the site: 32620.2308 s of time.
    const QDateTime when = utcAt(2024, 3, 15, 21, 0);
    const double lst = localSiderealTime(when, siteLong);
    EXPECT_NEAR(lst, 32620.2308 * TIME_SECOND, 1.0 * TIME_SECOND);
    // The same instant written in another zone is the same sidereal time.
    const QDateTime zoned(QDate(2024, 3, 15), QTime(23, 0), QTimeZone(7200));
    EXPECT_DOUBLE_EQ(localSiderealTime(zoned, siteLong), lst);
    // West longitudes and a sum past a full turn stay in range, a turn apart from each other.
    for (double longitude : {-siteLong, siteLong + convert::FULL_CIRCLE - 1, -648000.0}) {
        const double shifted = localSiderealTime(when, longitude);
        EXPECT_GE(shifted, 0);
        EXPECT_LT(shifted, convert::FULL_CIRCLE);
        EXPECT_NEAR(circleDiff(shifted, lst), circleDiff(longitude, siteLong), 1e-6) << longitude;
    }
    EXPECT_TRUE(std::isnan(localSiderealTime(QDateTime(), siteLong)));
}

TEST(Visibility, HorizontalAgainstPyEphem) {
    struct Case {
        const char *name;
        const char *ra;
        const char *dec;
        double azimuth; // degrees, PyEphem
        double altitude;
    };
    const Case cases[] = {
        {"M42", "5h35m17.3s", "-5d23'28\"", 235.396924, 17.372904},
        {"M31", "0h42m44.3s", "41d16'09\"", 320.550504, 14.960027},
        {"Polaris", "2h31m49.09s", "89d15'51\"", 358.817404, 52.301798},
        {"Antares", "16h29m24.46s", "-26d25'55.2\"", 90.839651, -33.528856},
    };
    const QDateTime when = utcAt(2024, 3, 15, 21, 0);
    for (const Case &c : cases) {
        const HorizontalPosition p =
            horizontal(convert::HOURTOREAL(QString::fromLatin1(c.ra)),
                       convert::DEGTOREAL(QString::fromLatin1(c.dec)), siteLat, siteLong, when);
        EXPECT_NEAR(circleDiff(p.azimuth, c.azimuth * DEG), 0, 0.05 * DEG) << c.name;
        EXPECT_NEAR(p.altitude, c.altitude * DEG, 0.05 * DEG) << c.name;
    }
}

TEST(Visibility, SunAgainstPyEphem) {
    struct Case {
        QDateTime utc;
        double ra; // arcseconds, PyEphem's apparent geocentric place
        double dec;
    };
    // The March equinox puts the Sun's right ascension just below the wrap at 0.
    const Case cases[] = {
        {utcAt(2024, 3, 20, 3, 6), 1295999.153, 0.095},
        {utcAt(2024, 6, 20, 20, 51), 323999.856, 84377.618},
        {utcAt(2024, 12, 21, 9, 20), 971999.045, -84378.212},
        {utcAt(2025, 8, 1, 0, 0), 473236.618, 64800.520},
    };
    for (const Case &c : cases) {
        const EquatorialPosition sun = sunPosition(c.utc);
        EXPECT_GE(sun.ra, 0);
        EXPECT_LT(sun.ra, convert::FULL_CIRCLE);
        EXPECT_NEAR(circleDiff(sun.ra, c.ra), 0, 0.05 * DEG)
            << c.utc.toString(Qt::ISODate).toStdString();
        EXPECT_NEAR(sun.dec, c.dec, 0.05 * DEG) << c.utc.toString(Qt::ISODate).toStdString();
    }
}

TEST(Visibility, AngularDistance) {
    struct Case {
        double ra1, dec1, ra2, dec2;
        double expected; // arcseconds
        double tolerance;
    };
    const Case cases[] = {
        {12345, 67890, 12345, 67890, 0, 0},
        {0, 0, 324000, 0, 90 * DEG, 1e-6},
        {0, 0, 648000, 0, 180 * DEG, 1e-6},
        {162000, 30 * DEG, 810000, -30 * DEG, 180 * DEG, 1e-6},  // opposite points
        {500000, 90 * DEG, 100000, 0, 90 * DEG, 1e-6},           // pole to equator
        {1295990, 0, 10, 0, 20, 1e-6},                           // across RA 0
        {100000, 45 * DEG, 100000, 45 * DEG + 0.01, 0.01, 1e-8}, // where acos has no digits
        {100000, 60 * DEG, 100000.02, 60 * DEG, 0.01, 1e-8},
        // Meeus, Astronomical Algorithms, example 17.a: Arcturus to Spica, 32.7930 degrees.
        {213.9154 * DEG, 19.1825 * DEG, 201.2983 * DEG, -11.1614 * DEG, 32.7930 * DEG, 0.36},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(angularDistance(c.ra1, c.dec1, c.ra2, c.dec2), c.expected, c.tolerance)
            << c.ra1 << " " << c.dec1 << " " << c.ra2 << " " << c.dec2;
        EXPECT_NEAR(angularDistance(c.ra2, c.dec2, c.ra1, c.dec1), c.expected, c.tolerance);
    }
}

TEST(Visibility, SkipReason) {
    // At noon in June the Sun stands about 61 degrees high over the site; at midnight it is
    // below the horizon, and so is a position next to it.
    const QDateTime noon = utcAt(2024, 6, 20, 12, 0);
    const QDateTime midnight = utcAt(2024, 6, 20, 0, 0);
    const EquatorialPosition sunNoon = sunPosition(noon);
    const EquatorialPosition sunMidnight = sunPosition(midnight);
    const double polarisRa = convert::HOURTOREAL(QStringLiteral("2h31m49s"));
    const double polarisDec = convert::DEGTOREAL(QStringLiteral("89d15'51\""));
    const double antaresRa = convert::HOURTOREAL(QStringLiteral("16h29m24s"));
    const double antaresDec = convert::DEGTOREAL(QStringLiteral("-26d25'55\""));
    struct Case {
        const char *name;
        double ra, dec;
        QDateTime utc;
        double minSunDistance;
        SkipReason expected;
    };
    const Case cases[] = {
        {"3 deg from the Sun, 10 kept", sunNoon.ra, sunNoon.dec + 3 * DEG, noon, 10 * DEG,
         SkipReason::NearSun},
        {"3 deg from the Sun, 2 kept", sunNoon.ra, sunNoon.dec + 3 * DEG, noon, 2 * DEG,
         SkipReason::None},
        {"far from the Sun", polarisRa, polarisDec, noon, 30 * DEG, SkipReason::None},
        {"set", antaresRa, antaresDec, noon, 0, SkipReason::BelowHorizon},
        {"set, next to the Sun", sunMidnight.ra, sunMidnight.dec, midnight, 10 * DEG,
         SkipReason::BelowHorizon},
        {"no time", antaresRa, antaresDec, QDateTime(), 10 * DEG, SkipReason::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(skipReason(c.ra, c.dec, siteLat, siteLong, c.utc, c.minSunDistance), c.expected)
            << c.name;
}

TEST(Visibility, SecondsToMeridianCrossing) {
    const QDateTime when = utcAt(2024, 3, 15, 21, 0);
    const double lst = localSiderealTime(when, siteLong);
    struct Case {
        const char *name;
        double hourAngle;   // arcseconds west of the meridian now
        double expectedMin; // mean solar seconds
        double expectedMax;
    };
    const Case cases[] = {
        {"on the meridian", 0, 0, 1e-6},
        {"10 s before", -10 * TIME_SECOND, 9.97, 9.98},
        {"1 s past: a sidereal day less 1 s", 1 * TIME_SECOND, 86163.0, 86163.2},
        {"12 h east", -648000, 43082.0, 43082.1},
    };
    for (const Case &c : cases) {
        const double ra = convert::CHECKBOUND(lst - c.hourAngle, 0, convert::FULL_CIRCLE);
        const double seconds = secondsToMeridianCrossing(ra, siteLong, when);
        EXPECT_GE(seconds, c.expectedMin) << c.name;
        EXPECT_LE(seconds, c.expectedMax) << c.name;
        // Then the object stands due south of the site (it crosses south of the zenith).
        const QDateTime crossing = when.addMSecs(qRound64(seconds * 1000));
        EXPECT_NEAR(circleDiff(localSiderealTime(crossing, siteLong), ra), 0, 0.02 * TIME_SECOND)
            << c.name;
        EXPECT_NEAR(horizontal(ra, 0, siteLat, siteLong, crossing).azimuth, 180 * DEG, 1.0)
            << c.name;
    }
}

TEST(Visibility, SiteAngle) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"52d24'54\"", true, 188694},
        {"   -6d57'57.5\"", true, -25077.5},
        {"6d57'", true, 25020},
        {"360d00'00\"", true, convert::FULL_CIRCLE},
        {"", false, 0},
        {"east", false, 0},
        {"52d", false, 0},
        {"52x24'54\"", false, 0},
        {"400d00'00\"", false, 0},   // no site lies beyond a full turn
        {"1e308d00'00\"", false, 0}, // overflows to infinity
        // Decimal degrees, as the site rows take them; no "inf" or "nan".
        {"52.415", true, 52.415 * 3600},
        {" -6.5 ", true, -23400},
        {"inf", false, 0},
        {"nan", false, 0},
    };
    for (const Case &c : cases) {
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(siteAngle(QString::fromLatin1(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(siteAngle(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}
