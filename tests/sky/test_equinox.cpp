// J2000 catalogue positions and the apparent place of date a mount may point in, both ways.
// The reference places come from a separate implementation (PyEphem, the XEphem library),
// made by tools/make_equinox_reference.py; the two agree within 0.4 arcseconds over this table
// (their models of aberration differ by that much), so 0.5 arcseconds is the bound.
#include "sky/equinox.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double RAD_PER_ARCSEC = M_PI / 648000;

// Arcseconds of sky between two positions given in arcseconds (RA and Dec).
double separation(double ra1, double dec1, double ra2, double dec2) {
    const double d1 = dec1 * RAD_PER_ARCSEC, d2 = dec2 * RAD_PER_ARCSEC;
    const double dra = (ra1 - ra2) * RAD_PER_ARCSEC;
    const double x = std::cos(d1) * std::cos(d2) * std::cos(dra) + std::sin(d1) * std::sin(d2);
    const double y =
        std::hypot(std::cos(d2) * std::sin(dra),
                   std::cos(d1) * std::sin(d2) - std::sin(d1) * std::cos(d2) * std::cos(dra));
    return std::atan2(y, x) / RAD_PER_ARCSEC;
}

struct Case {
    const char *name;
    const char *utc; // yyyy/MM/dd hh:mm:ss
    double ra, dec;  // J2000: hours, degrees
    double appRa, appDec;
};

// Output of tools/make_equinox_reference.py: poles, both sides of 0h, 2000 to 2050.
const Case CASES[] = {
    {"M 42", "2026/12/15 00:00:00", 5.588138889, -5.391111111, 5.610766594, -5.373129647},
    {"Polaris", "2026/12/15 00:00:00", 2.530302778, 89.264111111, 3.146634933, 89.380820207},
    {"Polaris 2050", "2050/06/30 12:00:00", 2.530302778, 89.264111111, 3.804071432, 89.451668475},
    {"sigma Octantis", "2035/03/20 06:00:00", 21.146350000, -88.956500000, 21.580280715,
     -88.800953820},
    {"just before 0h", "2026/12/15 00:00:00", 23.997222222, 10.000000000, 0.020434204,
     10.152383113},
    {"just after 0h", "2040/09/01 18:00:00", 0.002777778, -10.000000000, 0.037624557, -9.772662568},
    {"Sirius", "2000/01/01 12:00:00", 6.752477778, -16.716111111, 6.752672934, -16.717729280},
    {"Vega", "2010/07/01 00:00:00", 18.615650000, 38.783694444, 18.622200769, 38.793213735},
    {"Canopus", "2050/12/31 23:00:00", 6.399197222, -52.695666667, 6.418782718, -52.728776458},
    {"M 31", "2020/10/15 22:00:00", 0.712305556, 41.269166667, 0.731433051, 41.383461694},
    {"equator at 12h", "2045/01/01 00:00:00", 12.000000000, 0.000000000, 12.038631166,
     -0.251762542},
};

TEST(Equinox, CatalogueToDateAndBackAgainstAnIndependentModel) {
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.name);
        QDateTime when = QDateTime::fromString(QString::fromLatin1(c.utc), "yyyy/MM/dd hh:mm:ss");
        when.setTimeZone(QTimeZone::utc());
        ASSERT_TRUE(when.isValid());
        const double ra = c.ra * 54000, dec = c.dec * 3600;
        const double appRa = c.appRa * 54000, appDec = c.appDec * 3600;

        const visibility::EquatorialPosition ofDate = equinox::j2000ToApparent(ra, dec, when);
        EXPECT_GE(ofDate.ra, 0);
        EXPECT_LT(ofDate.ra, 1296000);
        EXPECT_LT(separation(ofDate.ra, ofDate.dec, appRa, appDec), 0.5);

        const visibility::EquatorialPosition catalogue =
            equinox::apparentToJ2000(appRa, appDec, when);
        EXPECT_LT(separation(catalogue.ra, catalogue.dec, ra, dec), 0.5);

        const visibility::EquatorialPosition back =
            equinox::apparentToJ2000(ofDate.ra, ofDate.dec, when);
        EXPECT_LT(separation(back.ra, back.dec, ra, dec), 0.01);
    }
}

TEST(Equinox, AMomentThatIsNoTimeGivesNoPosition) {
    EXPECT_TRUE(std::isnan(equinox::j2000ToApparent(0, 0, QDateTime()).ra));
    EXPECT_TRUE(std::isnan(equinox::apparentToJ2000(0, 0, QDateTime()).dec));
}

} // namespace
