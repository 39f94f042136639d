#pragma once
// Where an object stands now: sidereal time, altitude and azimuth, the Sun's position, and
// whether an observing list entry is worth slewing to. Every angle is in arcseconds as in
// convert.h (full circle 1296000, one hour of right ascension 54000); the site longitude is
// east positive, times are UTC (any QDateTime is taken at the instant it stands for).
//
// Positions are taken as of the date: a J2000 catalogue position is off by precession, about
// 0.35 degrees in 2025. That is well within what these answers are for (is it up, is it near
// the Sun, when does it cross the meridian), so nothing here precesses.
#include <QDateTime>
#include <QString>

namespace visibility {

// Greenwich mean sidereal time in arcseconds, [0, 1296000), DAYS days of UT after J2000.0
// (2000 January 1, 12 h): the IAU 1982 expression. NaN stays NaN.
double greenwichSiderealTime(double DAYS);
// Local mean sidereal time in [0, 1296000) for a UTC instant and an east-positive longitude.
// An invalid time gives NaN.
double localSiderealTime(const QDateTime &utc, double longitudeEast);

struct HorizontalPosition {
    double azimuth;  // [0, 1296000), from north through east
    double altitude; // [-324000, 324000], no refraction
};

// RATOAZ at the site's local sidereal time; both values NaN for an invalid time.
HorizontalPosition horizontal(double ra, double dec, double latitude, double longitudeEast,
                              const QDateTime &utc);

struct EquatorialPosition {
    double ra;  // [0, 1296000)
    double dec; // [-324000, 324000]
};

// The Sun's apparent geocentric position, good to about 36 arcseconds between 1950 and 2050.
EquatorialPosition sunPosition(const QDateTime &utc);

// Great-circle distance between two positions, in [0, 648000]; exact also for tiny and for
// nearly opposite distances.
double angularDistance(double ra1, double dec1, double ra2, double dec2);

enum class SkipReason { None, BelowHorizon, NearSun };

// Why an entry should be passed over now: BelowHorizon when its altitude is below 0, else
// NearSun when it stands closer than minSunDistance (arcseconds) to the Sun, else None.
// An invalid time gives None: nothing is known against the entry.
SkipReason skipReason(double ra, double dec, double latitude, double longitudeEast,
                      const QDateTime &utc, double minSunDistance);

// Mean solar seconds from utc until the object next crosses the upper meridian (hour angle 0),
// in [0, 86164.1): 0 when it stands on the meridian now. Orders a list for the night ahead.
double secondsToMeridianCrossing(double ra, double longitudeEast, const QDateTime &utc);

// A site parameter in arcseconds, in the degrees text form ("52d24'54\"", "-6d57'57\"") or
// decimal degrees, as the site rows take it (param_table::angleOf). Never throws: a malformed
// text, or one beyond a full circle either way, gives 0 and sets *ok to false (ok may be
// null).
double siteAngle(const QString &text, bool *ok = nullptr);

} // namespace visibility
