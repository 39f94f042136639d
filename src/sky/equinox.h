#pragma once
// Catalogue positions (J2000) and the coordinates of date a mount may point in: the apparent
// place of date (precession and nutation IAU 2006/2000A, annual aberration, light deflection),
// in equinox-based right ascension. Both ways, for a moment in UTC. Angles in arcseconds of
// angle, as everywhere in the console.
#include "visibility.h"

#include <QDateTime>

namespace equinox {

// The equinox of the coordinates the controller speaks: J2000, as the console's catalogues, or
// the apparent place of date ("JNow").
enum class MountEquinox { J2000, JNow };
// The parameter Mount_Equinox (any letter case; anything else is J2000).
MountEquinox mountEquinox();
// The name the planetarium's telescope entry uses: "J2000" or "JNow".
QByteArray name(MountEquinox which);

// The apparent place of date at UTC of a J2000 (ICRS) position.
visibility::EquatorialPosition j2000ToApparent(double ra, double dec, const QDateTime &utc);

// The J2000 (ICRS) position whose apparent place of date at UTC is the given one.
visibility::EquatorialPosition apparentToJ2000(double ra, double dec, const QDateTime &utc);

} // namespace equinox
