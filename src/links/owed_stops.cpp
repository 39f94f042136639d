/*
 * Keeps the latest message of each kind in a list until reports or newer commands end it. owe()
 * adds it, writeAll() or written() ties it to a connection, and the three event methods remove it
 * through forget(), which considers only items written on the connection the news came from. A new
 * connection needs writeAll() again, since nothing written on an old one can then be confirmed.
 */
#include "owed_stops.h"

#include "links/ctrl_protocol.h"

#include <algorithm>

namespace ctrl_session {

namespace cp = ctrl_protocol;

namespace {

// States in which a stop has not yet been carried out.
bool inMotion(int state) {
    switch (state) {
    case cp::CTRL_POINTING:
    case cp::CTRL_MOVING:
    case cp::CTRL_TRACKING:
    case cp::CTRL_FLIP:
    case cp::CTRL_TOPARK:
        return true;
    default:
        return false;
    }
}

// The value an emergency message asks for: 1 stop, 0 release (bytes 6-7).
int emergencyValue(const QByteArray &message) {
    return cp::geT16(message, 6) != 0 ? 1 : 0;
}

} // namespace

void OwedStops::owe(OwedKind kind, const QByteArray &message) {
    // The replacement goes to the end, so writeAll() follows the order of the newest orders.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [kind](const Item &item) { return item.kind == kind; }),
                items.end());
    items.push_back({kind, message});
}

QList<QByteArray> OwedStops::writeAll(int connection) {
    QList<QByteArray> messages;
    for (Item &item : items) {
        item.sentOn = connection;
        item.reportSince = false;
        messages.append(item.message);
    }
    return messages;
}

void OwedStops::written(OwedKind kind, int connection) {
    for (Item &item : items)
        if (item.kind == kind) {
            item.sentOn = connection;
            item.reportSince = false;
        }
}

template <typename Done> void OwedStops::forget(int connection, Done done) {
    // Only what the controller can have seen: a report from another connection, or one that
    // left before the message was written there, says nothing about it.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](Item &item) {
                                   // The second test keeps an item never written (-1) from
                                   // matching a connection of -1.
                                   return item.sentOn == connection && item.sentOn >= 0 &&
                                          done(item);
                               }),
                items.end());
}

void OwedStops::onPosition(int connection, int state) {
    forget(connection, [state](Item &item) {
        bool taken = false;
        switch (item.kind) {
        case OwedKind::Stop:
            taken = !inMotion(state);
            break;
        case OwedKind::Release:
            taken = state != cp::CTRL_MOVING;
            break;
        case OwedKind::Emergency:
            // True when both sides agree: with a stop asked (1), the emergency state ends it; with
            // a release asked (0), that same state keeps it owed.
            taken = (state == cp::CTRL_EMERGENCY) == (emergencyValue(item.message) == 1);
            break;
        }
        item.reportSince = true;
        return taken;
    });
}

void OwedStops::onEmergencyState(int connection, int value) {
    const int asked = value > 0 ? 1 : 0;
    forget(connection, [asked](Item &item) {
        return item.kind == OwedKind::Emergency && emergencyValue(item.message) == asked;
    });
}

void OwedStops::onMoveSent(int connection, bool press) {
    forget(connection, [press](Item &item) {
        // A manual press outdates a release at once, while other moves leave it owed. A stop waits
        // for a report after it, or a move could cancel a stop the controller never got.
        if (item.kind == OwedKind::Release)
            return press;
        return item.kind == OwedKind::Stop && item.reportSince;
    });
}

bool OwedStops::owes(OwedKind kind) const {
    return std::any_of(items.begin(), items.end(),
                       [kind](const Item &item) { return item.kind == kind; });
}

bool OwedStops::waiting(OwedKind kind, int connection) const {
    return std::any_of(items.begin(), items.end(), [&](const Item &item) {
        // With no connection (below 0) whatever is owed counts as waiting.
        return item.kind == kind && (item.sentOn != connection || connection < 0);
    });
}

} // namespace ctrl_session
