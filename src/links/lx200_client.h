#pragma once
// What LX200 clients are answered from, and one client's conversation: the part that the TCP
// server and the serial-style ports share.
//
// Lx200Mount keeps the mount's last reported position and state (the session's position
// reports, J2000) and gives them in the equinox the clients speak (LX200_Equinox, read at each
// use), with the site and the clock. Lx200Conversation holds one client's parser, precision,
// target and rate, turns its commands into the gateway's typed requests and gives back the
// bytes to answer. It never sends anything to the controller itself: every request goes to
// ClientGateway::submit, whose rules and the session's one rule decide.
#include "links/client_gateway.h"
#include "links/ctrl_protocol.h"
#include "links/lx200_protocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace ctrl_session {
class CtrlSession;
}

namespace lx200 {

class Lx200Mount : public QObject {
    Q_OBJECT
public:
    explicit Lx200Mount(ctrl_session::CtrlSession &session, QObject *parent = nullptr);

    // The answers' context now: position in the spoken equinox, sidereal time, site, clock.
    Context context(bool highPrecision) const;
    // The equinox the clients speak (LX200_Equinox).
    Equinox equinox() const;
    ctrl_session::CtrlSession &session() const { return session_; }

private:
    void onPosition(const ctrl_protocol::TPosition &position);

    ctrl_session::CtrlSession &session_;
    bool havePosition = false;
    double raJ2000 = 0, decJ2000 = 0;
    qint32 state = -1;
    // The last report in the apparent place of date, computed once per report.
    mutable bool converted = false;
    mutable double raOfDate = 0, decOfDate = 0;
};

class Lx200Conversation {
public:
    // The hand box's rate a client starts with: the middle manual speed.
    static constexpr int START_SPEED = 2;

    Lx200Conversation(ClientGateway &gateway, const Lx200Mount &mount, ClientOrigin origin);

    // The client's bytes; returns what to answer, in order. RECOGNIZED counts the commands
    // of the set among them (garbage and unknown commands do not count).
    QByteArray take(const QByteArray &bytes, int *recognized = nullptr);
    const ClientOrigin &origin() const { return origin_; }
    // Bytes of an unfinished command wait for their '#'.
    bool pending() const { return parser.pending(); }

private:
    std::optional<QByteArray> handle(const Lx200Command &command);
    std::optional<QByteArray> handleMotion(const Lx200Command &command);
    GatewayResult submit(const ClientRequest &request);
    ClientRequest positionRequest(RequestKind kind) const;

    ClientGateway &gateway;
    const Lx200Mount &mount;
    ClientOrigin origin_;
    Parser parser;
    bool highPrecision = true;
    std::optional<double> targetRa, targetDec; // as the client set them, its equinox
    int speed = START_SPEED;
};

// The manual speed (1 slowest .. 3 fastest) for a hand-box rate, and the session's direction
// bit for 'n', 's', 'e', 'w' (0 for any other).
int speedOf(Rate rate);
quint16 directionBit(char direction);
// A refusal's text for the app: the gateway's reason, or one said for the session's result.
QString refusalText(const GatewayResult &result);

} // namespace lx200
