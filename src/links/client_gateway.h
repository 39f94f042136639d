#pragma once
// The client gateway: the one way into the controller session for every command that is not
// given in the console's own windows (the planetarium server's go-tos, the LX200 clients, ...).
// It has no widget; the windows only show what it reports through its signals.
//
// Each request is typed and carries its origin. The gateway owns the rules about clients:
//   - a go-to's equinox is converted once, here: a request in the mount's own equinox
//     (Controller, as the planetarium's telescope entry names it, or JNow to a JNow mount)
//     goes out unchanged; any other reaches the session as J2000, which the session puts into
//     the mount's equinox as it sends. A sync reaches it as J2000 in every case;
//   - while the observing list is open, a go-to becomes a candidate entry for it instead;
//   - while the emergency stop is latched (given, or reported, and not released), go-to, press,
//     pulse, park and unpark requests are refused with the reason "emergency stop";
//   - a direction a client holds is released when it releases it, when clientGone is called
//     for it (disconnected), or when nothing has come from it for SILENT_MS (apps poll every
//     second or so): every submit counts as a sign of life, and so does noteActivity, which a
//     server calls for every complete command it reads, the polls included;
//   - a pulse is a timed press at the slowest speed (PULSE_SPEED): it is released its time after
//     it went out (a timer of its own, and the session's cycle should that be late), and at
//     once when its client goes;
//   - a stop from any client or window, and the emergency stop, release every direction that
//     any client holds and end every pulse.
// What goes out is still decided by the session's one rule (ctrl_session.h).
#include "links/client_origin.h"
#include "links/ctrl_session.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>

enum class RequestKind { GoTo, Sync, Stop, Press, Release, Park, Unpark, Pulse };
// The equinox of a request's coordinates. Controller: the mount's own (Mount_Equinox).
enum class Equinox { J2000, JNow, Controller };

struct ClientRequest {
    RequestKind kind = RequestKind::Stop;
    double ra = 0, dec = 0; // arcseconds (ra 0..1296000), for GoTo and Sync
    Equinox equinox = Equinox::J2000;
    quint16 direction = 0; // the session's direction bits (signals_::BUP ...), Press/Release/Pulse
    int speed = 0;         // the session's manual speed 1..3, for Press/Release (0: slowest)
    int durationMs = 0;    // for Pulse (at most MAX_PULSE_MS)
};

struct GatewayResult {
    // What the session did; REFUSED: the gateway refused it before the session (see reason).
    ctrl_session::TSendResult sent = ctrl_session::TSendResult::SENT;
    bool toList = false; // went to the open observing list instead of the mount
    // For a refusal, a short English text an app can show: "not connected", "not responding",
    // "no position", "emergency stop".
    QString reason;
    // Why the gateway acted on its own, for the journal ("client gone", "silent for 3 s",
    // "pulse ended", "a stop overrides it"); empty for a client's own request.
    QString note;
    // The request went to the list, or out to the controller, or is kept for the next
    // connection (a stop or release while none stands).
    bool accepted() const;
};

class ClientGateway : public QObject {
    Q_OBJECT
public:
    // Milliseconds without a sign of life after which a client's directions are released.
    static constexpr int SILENT_MS = 3000;
    // The slowest manual speed, for pulses; the longest pulse, in milliseconds.
    static constexpr int PULSE_SPEED = 1;
    static constexpr int MAX_PULSE_MS = 10000;

    // The session outlives the gateway. The planetarium server's go-tos come in from the
    // session (CtrlSession::planetariumRequest) and are handled here, so a console without
    // any window serves them too.
    explicit ClientGateway(ctrl_session::CtrlSession &session, QObject *parent = nullptr);

    // True while the observing list is open: go-tos then become candidates for it (set by the
    // program start, which wires the windows). None: never open.
    void setListOpen(std::function<bool()> listOpen);

    GatewayResult submit(const ClientOrigin &origin, const ClientRequest &request);
    // Bytes that made a complete command (a poll) came from the client: it is alive.
    void noteActivity(const ClientOrigin &origin);
    // The client disconnected: every direction it holds is released, its pulse ended.
    void clientGone(const ClientOrigin &origin);

    // The directions client CLIENTID holds (pulses included).
    quint16 heldBy(quint64 clientId) const;
    // The gateway is calling the session on a client's behalf (the journal tells these
    // commands from the console's own).
    bool acting() const { return depth > 0; }
    // The timed rules (silence, pulse ends); the session's cycle calls it after every tick.
    void tick();

    // The English reason of a session result that is a refusal (empty otherwise).
    static QString reasonFor(ctrl_session::TSendResult result);

Q_SIGNALS:
    // A go-to or sync went out; the position in J2000 (for the target fields).
    void goToSent(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void syncSent(const ClientOrigin &origin, double raJ2000, double decJ2000);
    // A go-to became a candidate for the open observing list.
    void pointForList(const ClientOrigin &origin, double raJ2000, double decJ2000);
    // Every request and every action of the gateway's own rules, with what became of it.
    void requestHandled(const ClientOrigin &origin, const ClientRequest &request,
                        const GatewayResult &result);

private:
    struct Client {
        ClientOrigin origin;
        quint16 held = 0;                 // directions pressed (pulses included)
        std::map<quint16, qint64> pulses; // direction bit -> ms on the session's clock
        int speed = PULSE_SPEED;          // of its last press
        qint64 lastSeen = 0;              // ms on the session's clock
    };
    GatewayResult goTo(const ClientOrigin &origin, const ClientRequest &request);
    GatewayResult sync(const ClientOrigin &origin, const ClientRequest &request);
    GatewayResult press(Client &client, const ClientRequest &request);
    GatewayResult pulse(Client &client, const ClientRequest &request);
    GatewayResult release(quint16 direction, int speed);
    GatewayResult dispatch(Client &client, const ClientRequest &request);
    bool latched() const;
    // The J2000 place of a request's position (not-a-number when no moment can be had).
    visibility::EquatorialPosition toJ2000(const ClientRequest &request) const;
    Client &clientFor(const ClientOrigin &origin);
    // Releases everything CLIENT holds, reported with NOTE.
    void releaseClient(Client &client, const QString &note);
    // A stop or the emergency stop was given: every client's directions go.
    void onStop();
    // Releases the pulses whose time is up at NOW.
    void endPulses(qint64 now);
    void onPlanetarium(const ClientOrigin &origin, double ra, double de);

    ctrl_session::CtrlSession &session;
    std::function<bool()> listOpen;
    std::map<quint64, Client> clients;
    int depth = 0;
};

Q_DECLARE_METATYPE(ClientRequest)
Q_DECLARE_METATYPE(GatewayResult)
