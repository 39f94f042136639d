#pragma once
// Who sent a request that did not come from the console's own windows: a served client's
// protocol, its peer address and a number of its own for the connection.
#include <QMetaType>
#include <QString>

#include <atomic>

struct ClientOrigin {
    QString protocol;     // "Stellarium", "LX200", "LX200 serial", ...
    QString address;      // the peer's address text ("192.168.1.33", "/dev/pts/5")
    quint64 clientId = 0; // unique per connection while the program runs (newClientId)
};

// A number no other connection of this run has had, for any server (never 0).
inline quint64 newClientId() {
    static std::atomic<quint64> last{0};
    return ++last;
}

Q_DECLARE_METATYPE(ClientOrigin)
