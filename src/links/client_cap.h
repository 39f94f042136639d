#pragma once
// The rule both servers of planetarium and LX200 apps follow when they are full: the newcomer
// is always served, and the client that has gone longest without completing a message gives
// way to it. Clients that never completed one go first, so connections that only hold a place
// cannot lock a working app out.
#include <QtGlobal>

#include <iterator>

namespace client_cap {

// What the rule knows of a client: whether it ever completed a message, and when it was
// accepted or last completed one (ms on its server's clock).
struct Quietness {
    bool spoken = false;
    qint64 lastWholeMs = 0;
};

// The client that gives way among [FIRST, LAST): QUIET(client) tells its Quietness; LAST when
// the range is empty. The first accepted among equals.
template <class It, class Quiet> It quietest(It first, It last, Quiet quiet) {
    It found = last;
    Quietness foundQuiet;
    for (It it = first; it != last; ++it) {
        const Quietness q = quiet(*it);
        if (found == last || (!q.spoken && foundQuiet.spoken) ||
            (q.spoken == foundQuiet.spoken && q.lastWholeMs < foundQuiet.lastWholeMs)) {
            found = it;
            foundQuiet = q;
        }
    }
    return found;
}

} // namespace client_cap
