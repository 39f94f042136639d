// J2000 catalogue positions and the apparent place of date a mount may point in. Reference:
// M 42 on 2026-12-15, J2000 5h35m17.3s -5d23'28" is 5h36m38.8s -5d22'23" as the apparent
// place of date (figures computed outside the project with the full IAU 2006/2000A model and
// annual aberration); the round trip returns the catalogue position.
#include "sky/convert.h"
#include "sky/equinox.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(Equinox, CatalogueToDateAndBack) {
    const QDateTime when(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc());
    const double ra = convert::HOURTOREAL("5h35m17.3s");
    const double dec = convert::DEGTOREAL("-5d23'28.0\"");
    const visibility::EquatorialPosition ofDate = equinox::j2000ToApparent(ra, dec, when);
    // Within a tenth of a second of time (1.5 arcseconds) and a second of arc: the day's
    // change of the apparent place is below that.
    EXPECT_NEAR(ofDate.ra, convert::HOURTOREAL("5h36m38.8s"), 1.5);
    EXPECT_NEAR(ofDate.dec, convert::DEGTOREAL("-5d22'23.0\""), 1.0);

    const struct {
        double ra, dec; // arcseconds
    } cases[] = {{ra, dec}, {0, 0}, {1295990, 89.9 * 3600}, {648000, -80 * 3600}, {10, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.ra) + " " + std::to_string(c.dec));
        const visibility::EquatorialPosition there = equinox::j2000ToApparent(c.ra, c.dec, when);
        EXPECT_GE(there.ra, 0);
        EXPECT_LT(there.ra, 1296000);
        const visibility::EquatorialPosition back =
            equinox::apparentToJ2000(there.ra, there.dec, when);
        // Across 0h the difference is taken round the circle.
        const double dra = std::remainder(back.ra - c.ra, 1296000.0);
        EXPECT_NEAR(dra * std::cos(c.dec / 206264.806), 0, 0.01);
        EXPECT_NEAR(back.dec, c.dec, 0.01);
    }
    // A moment that is no time: no position.
    EXPECT_TRUE(std::isnan(equinox::j2000ToApparent(ra, dec, QDateTime()).ra));
}

} // namespace
