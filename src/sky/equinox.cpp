#include "equinox.h"

#include "frame/params.h"
#include "frame/settings.h"

#include <erfa.h>

#include <cmath>

namespace equinox {

namespace {

constexpr double ARCSEC_PER_RAD = 648000.0 / M_PI;
constexpr double FULL_CIRCLE = 1296000;

// The two-part Julian dates of TT (and TDB, which differs from it by under 2 ms, far below
// what a mount resolves) for a UTC moment; false for a moment ERFA cannot place.
bool terrestrialTime(const QDateTime &utc, double &tt1, double &tt2) {
    const QDateTime at = utc.toUTC();
    const QDate d = at.date();
    const QTime t = at.time();
    double utc1 = 0, utc2 = 0, tai1 = 0, tai2 = 0;
    const double seconds = t.second() + t.msec() / 1000.0;
    if (eraDtf2d("UTC", d.year(), d.month(), d.day(), t.hour(), t.minute(), seconds, &utc1, &utc2) <
        0)
        return false;
    return eraUtctai(utc1, utc2, &tai1, &tai2) >= 0 && eraTaitt(tai1, tai2, &tt1, &tt2) >= 0;
}

double toArcsec(double radians) {
    return radians * ARCSEC_PER_RAD;
}

double toRadians(double arcsec) {
    return arcsec / ARCSEC_PER_RAD;
}

visibility::EquatorialPosition ranged(double ra, double dec) {
    double r = std::fmod(ra, FULL_CIRCLE);
    if (r < 0)
        r += FULL_CIRCLE;
    return {r, dec};
}

} // namespace

MountEquinox mountEquinox() {
    return settings::mountEquinox().compare(QLatin1String("JNow"), Qt::CaseInsensitive) == 0
               ? MountEquinox::JNow
               : MountEquinox::J2000;
}

QByteArray name(MountEquinox which) {
    return which == MountEquinox::JNow ? QByteArrayLiteral("JNow") : QByteArrayLiteral("J2000");
}

visibility::EquatorialPosition j2000ToApparent(double ra, double dec, const QDateTime &utc) {
    double tt1 = 0, tt2 = 0;
    if (!terrestrialTime(utc, tt1, tt2))
        return {qQNaN(), qQNaN()};
    // ICRS to CIRS (no proper motion, parallax or radial velocity: catalogue positions), then
    // from the origin of the CIRS to the equinox: RA of date = CIRS RA - equation of origins.
    double ri = 0, di = 0, eo = 0;
    eraAtci13(toRadians(ra), toRadians(dec), 0, 0, 0, 0, tt1, tt2, &ri, &di, &eo);
    return ranged(toArcsec(eraAnp(ri - eo)), toArcsec(di));
}

visibility::EquatorialPosition apparentToJ2000(double ra, double dec, const QDateTime &utc) {
    double tt1 = 0, tt2 = 0;
    if (!terrestrialTime(utc, tt1, tt2))
        return {qQNaN(), qQNaN()};
    const double eo = eraEo06a(tt1, tt2);
    double rc = 0, dc = 0, sameEo = 0;
    eraAtic13(eraAnp(toRadians(ra) + eo), toRadians(dec), tt1, tt2, &rc, &dc, &sameEo);
    return ranged(toArcsec(rc), toArcsec(dc));
}

} // namespace equinox
