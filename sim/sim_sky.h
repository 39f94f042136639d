#pragma once
// The simulated sky: the Sun's place and the sidereal time for a Julian date (UT). Angles in
// arcseconds (full circle 1296000).
#include <QtGlobal>

#include <functional>

namespace sim {

// Sun position for a Julian date (UT): RA and Dec in arcseconds; false when unknown.
using TSunSource = std::function<bool(double jd, double &ra, double &dec)>;
// The Sun from the planet module's elements file; false when the file is missing or bad.
// planetsSun gives J2000, planetsSunOfDate the apparent place of date.
bool planetsSun(double jd, double &ra, double &dec);
bool planetsSunOfDate(double jd, double &ra, double &dec);

// Julian date of a moment.
double julianDate(qint64 msecsSinceEpoch);
// Greenwich mean sidereal time in arcseconds, 0 <= x < 1296000, for a Julian date (UT): the
// console's own (the IAU 1982 expression, well under a second of time off this century).
double gmst(double jd);

} // namespace sim
