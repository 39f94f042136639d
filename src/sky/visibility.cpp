#include "sky/visibility.h"

#include "frame/param_table.h"
#include "sky/convert.h"

#include <cmath>
#include <limits>

namespace visibility {

namespace {

constexpr double ARCSEC_PER_DEGREE = 3600.0;
constexpr double ARCSEC_PER_TIME_SECOND = 15.0;
constexpr double MS_PER_DAY = 86400000.0;
constexpr double DAYS_PER_CENTURY = 36525.0;
// 2000-01-01 12:00 UTC (J2000.0; UT and TT differ by about a minute, far below what matters
// here) in milliseconds since 1970-01-01 00:00 UTC.
constexpr qint64 J2000_MS = 946728000000LL;
// Sidereal seconds per mean solar second.
constexpr double SIDEREAL_RATE = 1.00273790935;

// Days since J2000.0, NaN for an invalid time.
double daysSinceJ2000(const QDateTime &utc) {
    if (!utc.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(utc.toMSecsSinceEpoch() - J2000_MS) / MS_PER_DAY;
}

double degreesToRadians(double degrees) {
    return degrees * convert::PI / 180.0;
}

// Greenwich mean sidereal time in degrees, not brought into one turn, DAYS days of UT after
// J2000.0.
double gmstDegrees(double DAYS) {
    // The IAU 1982 expression (Aoki et al. 1982) in the form of Meeus, Astronomical
    // Algorithms, eq. 12.4, with UT standing for UT1: off by |UT1 - UTC| < 0.9 s of time at
    // most, well under a second as needed here.
    const double t = DAYS / DAYS_PER_CENTURY;
    // 360.98564736629 d split so that the whole turns, about 9000 of them by now, drop out
    // before the fraction is scaled.
    const double wholeDays = std::floor(DAYS);
    const double wholeDayDegrees = std::fmod(0.98564736629 * wholeDays, 360.0);
    return 280.46061837 + wholeDayDegrees + 360.98564736629 * (DAYS - wholeDays) +
           0.000387933 * t * t - t * t * t / 38710000.0;
}

} // namespace

double greenwichSiderealTime(double DAYS) {
    return convert::CHECKBOUND(gmstDegrees(DAYS) * ARCSEC_PER_DEGREE, 0, convert::FULL_CIRCLE);
}

double localSiderealTime(const QDateTime &utc, double longitudeEast) {
    return convert::CHECKBOUND(gmstDegrees(daysSinceJ2000(utc)) * ARCSEC_PER_DEGREE + longitudeEast,
                               0, convert::FULL_CIRCLE);
}

HorizontalPosition horizontal(double ra, double dec, double latitude, double longitudeEast,
                              const QDateTime &utc) {
    HorizontalPosition position{0, 0};
    convert::RATOAZ(ra, dec, latitude, localSiderealTime(utc, longitudeEast), position.azimuth,
                    position.altitude);
    if (!utc.isValid())
        position = {std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::quiet_NaN()};
    return position;
}

EquatorialPosition sunPosition(const QDateTime &utc) {
    // The Astronomical Almanac's low-precision solar coordinates (section C, "Low precision
    // formulas for the Sun"): 0.01 degree from 1950 to 2050, apparent place of date, aberration
    // included in the mean longitude. Angles in degrees, n in days from J2000.0.
    const double n = daysSinceJ2000(utc);
    const double meanLongitude = 280.460 + 0.9856474 * n;
    const double g = degreesToRadians(357.528 + 0.9856003 * n); // mean anomaly
    const double lambda =
        degreesToRadians(meanLongitude + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g));
    const double epsilon = degreesToRadians(23.439 - 0.0000004 * n); // obliquity
    const double ra = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda));
    const double dec = std::asin(std::sin(epsilon) * std::sin(lambda));
    return {convert::CHECKBOUND(convert::RADTOPOS(ra), 0, convert::FULL_CIRCLE),
            convert::RADTOPOS(dec)};
}

double angularDistance(double ra1, double dec1, double ra2, double dec2) {
    // Vincenty's form: an atan2 of sine and cosine parts, so neither a tiny distance (where
    // acos loses its digits) nor a nearly opposite pair (where asin does) goes wrong.
    const double deltaRa = convert::POSTORAD(ra2 - ra1);
    const double d1 = convert::POSTORAD(dec1);
    const double d2 = convert::POSTORAD(dec2);
    const double x = std::cos(d2) * std::sin(deltaRa);
    const double y = std::cos(d1) * std::sin(d2) - std::sin(d1) * std::cos(d2) * std::cos(deltaRa);
    const double c = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(deltaRa);
    return convert::RADTOPOS(std::atan2(std::hypot(x, y), c));
}

SkipReason skipReason(double ra, double dec, double latitude, double longitudeEast,
                      const QDateTime &utc, double minSunDistance) {
    if (horizontal(ra, dec, latitude, longitudeEast, utc).altitude < 0)
        return SkipReason::BelowHorizon;
    const EquatorialPosition sun = sunPosition(utc);
    if (angularDistance(ra, dec, sun.ra, sun.dec) < minSunDistance)
        return SkipReason::NearSun;
    return SkipReason::None;
}

double secondsToMeridianCrossing(double ra, double longitudeEast, const QDateTime &utc) {
    // The hour angle still to go, in sidereal time, turned into the solar time the clock shows.
    const double toGo =
        convert::CHECKBOUND(ra - localSiderealTime(utc, longitudeEast), 0, convert::FULL_CIRCLE);
    return toGo / ARCSEC_PER_TIME_SECOND / SIDEREAL_RATE;
}

double siteAngle(const QString &text, bool *ok) {
    const std::optional<double> angle = param_table::angleOf(text);
    const bool parsed = angle && std::fabs(*angle) <= convert::FULL_CIRCLE;
    if (ok)
        *ok = parsed;
    return parsed ? *angle : 0.0;
}

} // namespace visibility
