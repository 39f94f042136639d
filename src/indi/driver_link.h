#pragma once
// The INDI driver's link to the controller, on plain calls: libindi runs its own event loop,
// so the driver feeds the bytes it reads and the time of its 100 ms timer in here, and writes
// what comes out through the writer it gives. The rules are the console's session's
// (ctrl_session.h), from the same plain pieces: the framer, the owed stops, the watchdog's
// verdict and the emergency's answer (link_rules.h).
//   - What could move the mount (go-to, calibrate, track, park, unpark, a press) goes out only
//     on a live connection (one that has delivered a valid message) whose controller is
//     responding.
//   - Stop, the release of the last held direction and the emergency stop or its release
//     always go out, even into a silent connection, and are owed until the controller's
//     reports show them taken: they are written first on every new connection until then.
//   - A direction held when the controller falls silent or the connection ends counts as
//     released (a silent controller is sent the release).
#include "links/ctrl_protocol.h"
#include "links/framing.h"
#include "links/link_rules.h"
#include "links/owed_stops.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace mountrix_indi {

// The machine's steady clock in ms: the time the link's rules run on.
qint64 steadyMs();

// What became of a command. KEPT: a stop, release or emergency stop that found no connection
// to be written to; it goes out first on the next one.
enum class Sent { SENT, NotConnected, NotResponding, KEPT };

class DriverLink {
public:
    // Writes one message into the connection; false when it could not.
    using Writer = std::function<bool(const QByteArray &)>;

    explicit DriverLink(Writer writer);

    ctrl_session::TWatchdog watchdog;

    // A connection stands at NOW ms: what is owed is written first, in the order given.
    void connected(qint64 now);
    // The connection ended (lost, or dropped after the watchdog's verdict).
    void disconnected();
    // Bytes read from the connection at NOW ms; the controller's messages they complete, as
    // sent and decoded. Only what the controller really sent counts: messages of another
    // length or of an unknown type are left out and do not make the link live.
    struct Received {
        QByteArray bytes;
        ctrl_protocol::TCtrlMsg message;
    };
    QList<Received> received(const QByteArray &bytes, qint64 now);
    // The watchdog at NOW ms. Silent comes once per silence (held directions are released
    // then); Drop: the caller must reset the connection and call disconnected().
    ctrl_session::Quiet tick(qint64 now);

    // A message that could move the mount (ctrl_protocol's encoders), under the rule.
    Sent move(const QByteArray &message);
    // A request that moves nothing (the parameter set), under the same rule.
    Sent request(const QByteArray &message);
    Sent stop();
    // Manual motion: DIRECTION (BUP, BDOWN, BLEFT, BRIGHT) held from now on at SPEED (1..3),
    // the opposite direction released; or released. A refused press holds nothing.
    Sent press(quint16 direction, int speed);
    Sent release(quint16 direction);
    // The speed of what is held changes (sent again when something is held).
    Sent setSpeed(int speed);
    void releaseAll();
    // The emergency stop (true) or its release.
    void emergency(bool stop);

    bool connectionStands() const { return standing; }
    bool live() const { return standing && alive; }
    bool responding() const { return live() && !silent; }
    quint16 held() const { return heldDirections; }
    ctrl_session::EmergencyState emergencyState() const { return emergencyNow; }
    const ctrl_session::OwedStops &owed() const { return owedStops; }

private:
    Sent write(const QByteArray &message);
    Sent owe(ctrl_session::OwedKind kind, const QByteArray &message);
    void noteMessage(const ctrl_protocol::TCtrlMsg &message, qint64 now);
    void onEmergencyReport(int value);

    Writer writer;
    framing::TFramer framer{ctrl_protocol::CTRL_MSG_LEN, framing::TBadLength::DROP};
    ctrl_session::OwedStops owedStops;
    int connection = 0; // number of the current (or last) connection
    bool standing = false;
    bool alive = false;
    bool silent = false;
    qint64 connectedAt = 0;
    qint64 lastMessage = -1;
    qint64 lastPosition = -1;
    qint64 usualGap = 0;
    quint16 heldDirections = 0;
    int heldSpeed = 1;
    ctrl_session::EmergencyState emergencyNow = ctrl_session::EmergencyState::Released;
};

} // namespace mountrix_indi
