/*
 * Pure functions that judge a connection's silence, smooth the report gap, step the emergency
 * state and space out retries; callers keep all state between calls.
 */
#include "link_rules.h"

#include <algorithm>

namespace ctrl_session {

Quiet quietVerdict(const TWatchdog &watchdog, qint64 quiet, qint64 usualGap, bool live,
                   bool silent) {
    // Three usual gaps between reports, for a controller that reports slowly.
    const qint64 silentMs = std::max<qint64>(watchdog.silent, 3 * usualGap);
    // With a usual gap of 2000 and the default times, silence counts from 6000 ms and the drop
    // from 20000 ms.
    const qint64 dropMs = std::max<qint64>(watchdog.drop, 10 * usualGap);
    if (quiet >= dropMs)
        return Quiet::Drop;
    if (live && !silent && quiet >= silentMs)
        return Quiet::Silent;
    return Quiet::Fine;
}

qint64 nextUsualGap(qint64 usualGap, qint64 gap) {
    // The first gap is taken whole; later ones weigh a quarter: 1000 then 2000 gives 1250.
    return usualGap == 0 ? gap : (3 * usualGap + gap) / 4;
}

EmergencyStep emergencyReported(EmergencyState now, int value) {
    if (value > 0) {
        if (now == EmergencyState::Released)
            return {EmergencyState::Stopped, true};
        if (now == EmergencyState::StopWaiting)
            return {EmergencyState::Stopped, std::nullopt};
    } else {
        if (now == EmergencyState::Stopped)
            return {EmergencyState::Released, false};
        if (now == EmergencyState::ReleaseWaiting)
            return {EmergencyState::Released, std::nullopt};
    }
    // Repeated reports, and ones contradicting a waiting stop or release, change nothing.
    return {now, std::nullopt};
}

qint64 retryDelay(const TWatchdog &watchdog, int failures) {
    // Defaults give 100, 200, 400, then 800 ms; the cap on the shift prevents overflow after many
    // failures.
    const int shift = std::min(std::max(failures - 1, 0), 10);
    return std::min<qint64>(qint64(watchdog.retryFirst) << shift, watchdog.retryMax);
}

} // namespace ctrl_session
