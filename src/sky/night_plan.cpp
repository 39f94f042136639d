/*
 * Turns entries of the observing list into sky positions and uses them to choose the next target
 * and to sort the list. Both the choice and the sort go through position(), which computes planets
 * for the given moment and reports failure as an empty optional. Each caller then decides what a
 * missing position means: no altitude, an entry that is still offered, or a place at the end.
 * Nothing is kept between calls, so site, time and Sun limit are passed in.
 */
#include "night_plan.h"

#include "convert.h"
#include "frame/params.h"
#include "frame/settings.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace night_plan {

namespace {

constexpr double DEFAULT_SUN_DISTANCE_DEG = 15;
constexpr double POLE = 324000; // 90 degrees in arcseconds

} // namespace

std::optional<Site> consoleSite() {
    bool latOk = false, longOk = false;
    const double lat = visibility::siteAngle(settings::latitudeText(), &latOk);
    const double lon = visibility::siteAngle(settings::longitudeText(), &longOk);
    if (!latOk || !longOk || std::fabs(lat) > POLE)
        return std::nullopt;
    return Site{lat, lon};
}

double sunDistance() {
    const std::optional<double> degrees = settings::sunDistanceDegrees();
    // The finite test keeps NaN and infinity out of the later comparisons. The default gives 15 *
    // 3600 = 54000 arcseconds.
    return (degrees && std::isfinite(*degrees) && *degrees >= 0 ? *degrees
                                                                : DEFAULT_SUN_DISTANCE_DEG) *
           3600;
}

std::optional<visibility::EquatorialPosition> position(const preselect_list::TEntry &entry,
                                                       const QDateTime &utc) {
    // Catching here keeps one bad entry from ending a loop over the whole list.
    try {
        const signals_::Tpoint_data point = preselect_list::target(entry, utc);
        return visibility::EquatorialPosition{point.RA, point.DE};
    } catch (const std::exception &) {
        return std::nullopt; // sending it says why
    }
}

std::optional<double> altitude(const preselect_list::TEntry &entry, const Site &site,
                               const QDateTime &utc) {
    const auto at = position(entry, utc);
    if (!at)
        return std::nullopt;
    return visibility::horizontal(at->ra, at->dec, site.latitude, site.longitudeEast, utc).altitude;
}

Advance nextEntry(const preselect_list::TEntries &entries, int current,
                  const std::optional<Site> &site, const QDateTime &utc, double minSunDistance,
                  bool repeat) {
    Advance advance;
    const int count = int(entries.size());
    // Without repeating, only the entries below CURRENT are left.
    const int steps = repeat || current < 0 ? count : count - 1 - current;
    advance.ended = steps <= 0;
    for (int step = 1; step <= steps; ++step) {
        // With 5 entries, CURRENT 3 and REPEAT, the rows tried are 4, 0, 1, 2, 3, so the current
        // entry comes up again last. Without REPEAT the sum stays below count and never wraps.
        const int row = current < 0 ? step - 1 : (current + step) % count;
        const auto at = site ? position(entries.at(row), utc) : std::nullopt;
        const visibility::SkipReason reason =
            at ? visibility::skipReason(at->ra, at->dec, site->latitude, site->longitudeEast, utc,
                                        minSunDistance)
               : visibility::SkipReason::None;
        if (reason == visibility::SkipReason::None) {
            advance.row = row;
            return advance;
        }
        advance.skipped.append({row, reason});
    }
    // When repeating, a full round without a usable entry gives row -1 with ended false.
    advance.ended = !repeat;
    return advance;
}

QList<int> byMeridianCrossing(const preselect_list::TEntries &entries, const Site &site,
                              const QDateTime &utc) {
    QList<std::pair<double, int>> keyed;
    for (int row = 0; row < entries.size(); ++row) {
        const auto at = position(entries.at(row), utc);
        // Past every crossing of the day: the entries without a position come last.
        const double wait =
            at ? visibility::secondsToMeridianCrossing(at->ra, site.longitudeEast, utc) : 1e9;
        keyed.append({wait, row});
    }
    // Stable, so equal waits keep list order: waits 500, 1e9, 20 give the order 2, 0, 1.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> order;
    for (const auto &[wait, row] : keyed)
        order.append(row);
    return order;
}

} // namespace night_plan
