#pragma once
// What stops the mount, owed to the controller until its reports show it taken.
//
// A stop, the release of every held direction, and the emergency stop or its release may be
// written into a connection that has already gone silent (a WiFi path that black-holes looks
// healthy for seconds), or be given while there is no connection at all. Each is kept here from
// the moment it is given, written as the first messages of every new connection in the order
// given, and forgotten only once a report that arrived on the connection it was last written to
// shows it taken:
//   stop       a position report whose state is not one of motion (pointing, moving, tracking,
//              flipping, going to park);
//   release    a position report whose state is not "moving" (manual motion);
//   emergency  the controller's emergency state (the report's state or its emergency report)
//              equal to what was asked.
// A command that moves the mount, written afterwards on the same connection, is the operator's
// newer word: it ends a release written there, and a stop written there once a report has
// arrived after it (the link carried traffic after the stop).
#include <QByteArray>
#include <QList>

#include <vector>

namespace ctrl_session {

enum class OwedKind { Stop, Release, Emergency };

class OwedStops {
public:
    // Keeps MESSAGE, replacing an older one of the same kind (the newer word counts).
    void owe(OwedKind kind, const QByteArray &message);
    // The kept messages in the order given, each marked as written on CONNECTION.
    QList<QByteArray> writeAll(int connection);
    // The message of KIND marked as written on CONNECTION (it went out at once).
    void written(OwedKind kind, int connection);

    // A position report with STATE arrived on CONNECTION.
    void onPosition(int connection, int state);
    // The controller reported its emergency state VALUE (1 stopped, 0 released) on CONNECTION.
    void onEmergencyState(int connection, int value);
    // A command that moves the mount went out on CONNECTION; PRESS for a manual press.
    void onMoveSent(int connection, bool press);

    bool owes(OwedKind kind) const;
    // Owed, but not written on CONNECTION yet (it waits for a connection).
    bool waiting(OwedKind kind, int connection) const;
    bool empty() const { return items.empty(); }

private:
    struct Item {
        OwedKind kind;
        QByteArray message;
        int sentOn = -1;          // the connection it was last written to, -1 none
        bool reportSince = false; // a report arrived on that connection after the write
    };
    template <typename Done> void forget(int connection, Done done);

    std::vector<Item> items;
};

} // namespace ctrl_session
