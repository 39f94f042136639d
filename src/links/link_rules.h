#pragma once
// The link's timed and emergency rules as plain functions on plain data, so that every program
// that talks to the controller keeps them the same way: the console's session on its Qt cycle,
// and the INDI driver on libindi's own event loop.
#include <QtGlobal>

#include <optional>

namespace ctrl_session {

// Watchdog and connection times in milliseconds.
struct TWatchdog {
    int silent = 3000;         // nothing arrived this long: not responding
    int drop = 10000;          // nothing arrived this long: the connection is dropped
    int connectTimeout = 5000; // an attempt without an answer this long is given up (a lost
                               // connection request is repeated by the system after 1 s and
                               // 3 s, which this lets through)
    int retryFirst = 100;      // back-off after the first failed attempt in a row
    int retryMax = 800;        // the longest back-off: a controller that comes back is reached
                               // within a second
};

// The emergency stop as far as the controller has confirmed it. A stop or release that was
// written, or waits for the link, shows as waiting until the controller reports its state.
enum class EmergencyState { Released, StopWaiting, Stopped, ReleaseWaiting };

// What a connection's quiet time means.
enum class Quiet { Fine, Silent, Drop };

// QUIET ms without a message on a connection (live or not) whose position reports usually come
// USUAL_GAP ms apart (0: not known yet). Silent after WATCHDOG.SILENT ms or three usual gaps,
// dropped after WATCHDOG.DROP ms or ten; Silent only for a live link that is not silent yet.
Quiet quietVerdict(const TWatchdog &watchdog, qint64 quiet, qint64 usualGap, bool live,
                   bool silent);

// The usual gap between position reports after one more GAP ms: it follows the controller's
// pace slowly, so one late report does not move it far.
qint64 nextUsualGap(qint64 usualGap, qint64 gap);

// The emergency state after the controller reported VALUE (above 0 stopped, 0 released), and
// the answer owed to it: an emergency the controller reports unasked is answered with our
// stop (true), a release with our release (false), once; a report that crosses our own stop
// or release on the way is not taken as the answer to it.
struct EmergencyStep {
    EmergencyState next;
    std::optional<bool> answer;
};
EmergencyStep emergencyReported(EmergencyState now, int value);

// How long to wait before the next connection attempt after FAILURES failed ones in a row.
qint64 retryDelay(const TWatchdog &watchdog, int failures);

} // namespace ctrl_session
