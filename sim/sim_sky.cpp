/*
 * Turns Julian dates into the Sun's place and sidereal time by calling the sky modules and
 * converting units. planetsSunOfDate starts from planetsSun's J2000 result and carries it to the
 * date. When either returns false, ra and dec keep the caller's values.
 */
#include "sim_sky.h"

#include "sky/equinox.h"
#include "sky/planets.h"
#include "sky/visibility.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <exception>

namespace sim {

namespace {

constexpr double J2000 = 2451545.0; // Julian date of 2000 January 1, 12 h

} // namespace

bool planetsSun(double jd, double &ra, double &dec) {
    try {
        double raDeg = 0, decDeg = 0, distance = 0;
        // The Earth's own elements put the observer at the centre: the result is the Sun.
        planets::CALCULATE(QStringLiteral("Earth"), jd - J2000, raDeg, decDeg, distance);
        if (!std::isfinite(raDeg) || !std::isfinite(decDeg))
            return false;
        // Degrees to arcseconds: 90 becomes 324000.
        ra = raDeg * 3600;
        dec = decDeg * 3600;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool planetsSunOfDate(double jd, double &ra, double &dec) {
    double ra2000 = 0, dec2000 = 0;
    if (!planetsSun(jd, ra2000, dec2000))
        return false;
    // Inverse of julianDate: 2451545.0 is 10957.5 days after the epoch, 946728000000 ms. Rounded
    // because a double holds such a date only to some 0.04 ms, so truncation could land a
    // millisecond early.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround((jd - 2440587.5) * 86400000.0)), QTimeZone::utc());
    const visibility::EquatorialPosition ofDate = equinox::j2000ToApparent(ra2000, dec2000, utc);
    if (std::isnan(ofDate.ra))
        return false;
    ra = ofDate.ra;
    dec = ofDate.dec;
    return true;
}

double julianDate(qint64 msecsSinceEpoch) {
    return double(msecsSinceEpoch) / 86400000.0 + 2440587.5;
}

double gmst(double jd) {
    // Days from J2000, not the Julian date itself: 2451546.0 passes 1.
    return visibility::greenwichSiderealTime(jd - J2000);
}

} // namespace sim
