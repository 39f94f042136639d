#pragma once
// The observing list against tonight's sky: where the console stands, which entry the list
// goes on with after a lock (one that is up and clear of the Sun), the altitude of an entry
// now, and the order in which the entries cross the meridian.
#include "preselect_list.h"
#include "visibility.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <utility>

namespace night_plan {

// The observer: latitude and east-positive longitude, arcseconds.
struct Site {
    double latitude = 0;
    double longitudeEast = 0;
};

// The console's site from the parameters Lat and Long; none when either cannot be read or
// the latitude lies beyond a pole.
std::optional<Site> consoleSite();

// The least distance from the Sun an entry is sent at after a lock, arcseconds: the parameter
// Sun_Distance in degrees (15 when it cannot be read or is negative).
double sunDistance();

// The position an entry is sent with at UTC (planets computed); none for texts that are no
// position or a planet whose elements cannot be read.
std::optional<visibility::EquatorialPosition> position(const preselect_list::TEntry &entry,
                                                       const QDateTime &utc);

// The entry's altitude at UTC, arcseconds; none without a position.
std::optional<double> altitude(const preselect_list::TEntry &entry, const Site &site,
                               const QDateTime &utc);

struct Advance {
    int row = -1;       // the entry to send; -1 when every entry was skipped or the list ended
    bool ended = false; // no entry is left after CURRENT (a run that does not repeat)
    QList<std::pair<int, visibility::SkipReason>> skipped; // passed over, in list order
};

// The entry the list goes on with after CURRENT (the first when CURRENT is -1; after the last
// the first again only when REPEAT, otherwise the run has ended): entries below the horizon or
// closer to the Sun than MIN_SUN_DISTANCE are passed over. Without a site nothing is passed
// over; an entry without a position is not passed over either (sending it reports why it
// cannot be sent).
Advance nextEntry(const preselect_list::TEntries &entries, int current,
                  const std::optional<Site> &site, const QDateTime &utc, double minSunDistance,
                  bool repeat);

// The entries' indexes in the order they cross the meridian from UTC on, for the night
// ahead; entries without a position last, in list order.
QList<int> byMeridianCrossing(const preselect_list::TEntries &entries, const Site &site,
                              const QDateTime &utc);

} // namespace night_plan
