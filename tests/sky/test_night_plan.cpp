// The observing list against the sky of a fixed moment: which entry follows a lock, which are
// passed over and why, and the order of meridian crossings. Positions are placed relative to
// the sidereal time and the Sun of that moment, so each case is up, down or near the Sun by
// construction, not by a table of numbers.
#include "frame/params.h"
#include "sky/convert.h"
#include "sky/night_plan.h"

#include "qstring_print.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using preselect_list::TEntry;
using visibility::SkipReason;

// Midsummer noon at the default site (52d24'54" N, 6d57'57" E): the Sun stands some 60
// degrees high in the south.
const QDateTime kNoon(QDate(2026, 6, 21), QTime(12, 0), QTimeZone::utc());

class NightPlan : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        site = *night_plan::consoleSite();
        lst = visibility::localSiderealTime(kNoon, site.longitudeEast);
    }
    void TearDown() override { params::clearParams(); }

    // An entry HOURS east of the meridian at declination DEG.
    TEntry at(const char *name, double hours, double deg) const {
        return {QString::fromLatin1(name),
                convert::REALTOHOUR(std::fmod(lst + hours * 54000 + 1296000, 1296000)),
                convert::REALTODEG(deg * 3600)};
    }
    TEntry nearSun(const char *name) const {
        const visibility::EquatorialPosition sun = visibility::sunPosition(kNoon);
        return {QString::fromLatin1(name), convert::REALTOHOUR(sun.ra),
                convert::REALTODEG(sun.dec + 5 * 3600)};
    }

    night_plan::Site site;
    double lst = 0;
};

TEST_F(NightPlan, AfterALockTheListPassesOverWhatIsDownOrNearTheSun) {
    const preselect_list::TEntries list = {at("Sent", 0, 60), at("Down", 12, -60), nearSun("Glare"),
                                           at("Up", 1, 45)};
    const double fifteen = night_plan::sunDistance();
    EXPECT_DOUBLE_EQ(fifteen, 15 * 3600.0);

    night_plan::Advance next = night_plan::nextEntry(list, 0, site, kNoon, fifteen, true);
    EXPECT_EQ(next.row, 3);
    ASSERT_EQ(next.skipped.size(), 2);
    EXPECT_EQ(next.skipped[0], std::make_pair(1, SkipReason::BelowHorizon));
    EXPECT_EQ(next.skipped[1], std::make_pair(2, SkipReason::NearSun));

    // From the last entry the list wraps to the first, which is up.
    EXPECT_EQ(night_plan::nextEntry(list, 3, site, kNoon, fifteen, true).row, 0);
    // A run that does not repeat ends after the last entry, also when what is left is down.
    next = night_plan::nextEntry(list, 3, site, kNoon, fifteen, false);
    EXPECT_EQ(next.row, -1);
    EXPECT_TRUE(next.ended);
    next = night_plan::nextEntry({at("Sent", 0, 60), at("Down", 12, -60)}, 0, site, kNoon, fifteen,
                                 false);
    EXPECT_EQ(next.row, -1);
    EXPECT_TRUE(next.ended);
    EXPECT_EQ(next.skipped.size(), 1);
    EXPECT_EQ(night_plan::nextEntry(list, 0, site, kNoon, fifteen, false).row, 3);
    // A smaller safe distance lets the entry beside the Sun go.
    EXPECT_EQ(night_plan::nextEntry(list, 1, site, kNoon, 3 * 3600.0, true).row, 2);

    // Nothing up: nothing is sent, and every entry says why.
    const preselect_list::TEntries down = {at("A", 12, -60), at("B", 11, -70)};
    next = night_plan::nextEntry(down, 0, site, kNoon, fifteen, true);
    EXPECT_EQ(next.row, -1);
    EXPECT_FALSE(next.ended);
    EXPECT_EQ(next.skipped.size(), 2);

    // Without a site nothing can be judged, and an entry without a position is not passed
    // over: sending it tells the operator why it cannot go.
    EXPECT_EQ(night_plan::nextEntry(list, 0, std::nullopt, kNoon, fifteen, true).row, 1);
    const preselect_list::TEntries unreadable = {at("Sent", 0, 60), {"Vega", "", ""}};
    EXPECT_EQ(night_plan::nextEntry(unreadable, 0, site, kNoon, fifteen, true).row, 1);
}

TEST_F(NightPlan, AltitudeAndMeridianOrder) {
    // On the meridian at the site's latitude: the zenith.
    const auto zenith = night_plan::altitude(at("Z", 0, 52.415), site, kNoon);
    ASSERT_TRUE(zenith);
    EXPECT_NEAR(*zenith, 324000, 60);
    EXPECT_FALSE(night_plan::altitude({"Vega", "", ""}, site, kNoon));

    const preselect_list::TEntries list = {at("Three", 3, 20),
                                           {"Vega", "", ""},
                                           at("One", 1, 20),
                                           at("Two", 2, 20),
                                           at("Past", -0.5, 20)};
    // Just past the meridian: its next crossing is almost a day away.
    EXPECT_EQ(night_plan::byMeridianCrossing(list, site, kNoon), QList<int>({2, 3, 0, 4, 1}));
}

TEST_F(NightPlan, SiteAndSunDistanceFromTheParameters) {
    const struct {
        const char *lat, *lon;
        bool known;
    } sites[] = {{"52d24'54\"", "6d57'57\"", true},
                 {"-33d52'00\"", "-70d40'00\"", true},
                 {"abc", "6d57'57\"", false},
                 {"52d24'54\"", "", false},
                 {"95d00'00\"", "6d57'57\"", false}};
    for (const auto &s : sites) {
        SCOPED_TRACE(std::string(s.lat) + " " + s.lon);
        params::SET_PARAM("Lat", QString::fromUtf8(s.lat));
        params::SET_PARAM("Long", QString::fromUtf8(s.lon));
        EXPECT_EQ(night_plan::consoleSite().has_value(), s.known);
    }
    const struct {
        const char *text;
        double degrees;
    } distances[] = {{"20", 20}, {" 7.5 ", 7.5}, {"0", 0}, {"-3", 15}, {"far", 15}, {"", 15}};
    for (const auto &d : distances) {
        params::SET_PARAM("Sun_Distance", QString::fromUtf8(d.text));
        EXPECT_DOUBLE_EQ(night_plan::sunDistance(), d.degrees * 3600) << d.text;
    }
}

} // namespace
