/*
 * Turns one client's LX200 bytes into gateway requests and reply bytes, and keeps the mount data
 * those replies quote. The session's position signal fills a cache, which context() combines with
 * the site, the sidereal time and the clock at the moment of a query. In the other direction,
 * take() feeds the parser and passes each finished command to handle(), which updates the client's
 * own target and precision, submits a request or falls through to the protocol's answer(). The
 * go-to and sync target is built up over several commands, so both coordinates must be set before
 * either is accepted.
 */
#include "lx200_client.h"

#include "frame/button_flags.h"
#include "frame/param_table.h"
#include "frame/settings.h"
#include "links/ctrl_session.h"
#include "sky/equinox.h"

#include <cmath>

namespace lx200 {

Lx200Mount::Lx200Mount(ctrl_session::CtrlSession &session, QObject *parent)
    : QObject(parent), session_(session) {
    // The session is kept by reference and asked again in each context() call, so it must outlive
    // this object.
    connect(&session, &ctrl_session::CtrlSession::position, this, &Lx200Mount::onPosition);
}

// Only stores the report. Clearing converted makes the next of-date query compute the apparent
// place again, so a report nobody asks about costs no conversion.
void Lx200Mount::onPosition(const ctrl_protocol::TPosition &position) {
    havePosition = true;
    raJ2000 = position.raRanged();
    decJ2000 = position.DE;
    state = position.state;
    converted = false;
}

Equinox Lx200Mount::equinox() const {
    return settings::lx200OfDate() ? Equinox::JNow : Equinox::J2000;
}

// Before the first report the position reads as 0, 0 in either equinox, because the conversion is
// skipped.
Context Lx200Mount::context(bool highPrecision) const {
    Context context;
    context.highPrecision = highPrecision;
    context.ra = raJ2000;
    context.dec = decJ2000;
    const QDateTime utc = session_.utcNow();
    if (havePosition && equinox() == Equinox::JNow) {
        if (!converted) {
            const visibility::EquatorialPosition ofDate =
                equinox::j2000ToApparent(raJ2000, decJ2000, utc);
            // If the conversion yields a non-finite value, the J2000 position stands in for it and
            // converted stays false, so the next query tries again.
            converted = std::isfinite(ofDate.ra) && std::isfinite(ofDate.dec);
            raOfDate = converted ? ofDate.ra : raJ2000;
            decOfDate = converted ? ofDate.dec : decJ2000;
        }
        context.ra = raOfDate;
        context.dec = decOfDate;
    }
    context.lst = session_.LSTM();
    // A site text that cannot be read as an angle counts as 0.
    context.latitude = param_table::angleOf(settings::latitudeText()).value_or(0);
    context.longitude = param_table::angleOf(settings::longitudeText()).value_or(0);
    // Date, time and offset come from one instant, so they agree with each other even when a query
    // falls at midnight or on a clock change.
    const QDateTime local = utc.toLocalTime();
    context.localDate = local.date();
    context.localTime = local.time();
    context.utcOffsetSeconds = local.offsetFromUtc();
    context.slewing = state == ctrl_protocol::CTRL_POINTING ||
                      state == ctrl_protocol::CTRL_TOPARK || state == ctrl_protocol::CTRL_FLIP;
    context.firmwareNumber = MR_VERSION;
    return context;
}

// Four hand-box rates share three manual speeds, so Guide and Centering both give the slowest. The
// value after the switch serves only a rate outside the enum.
int speedOf(Rate rate) {
    switch (rate) {
    case Rate::Guide:
    case Rate::Centering:
        return 1;
    case Rate::Find:
        return 2;
    case Rate::Slew:
        return 3;
    }
    return Lx200Conversation::START_SPEED;
}

quint16 directionBit(char direction) {
    switch (direction) {
    case 'n':
        return quint16(signals_::BUP);
    case 's':
        return quint16(signals_::BDOWN);
    case 'e':
        return quint16(signals_::BLEFT);
    case 'w':
        return quint16(signals_::BRIGHT);
    default:
        return 0;
    }
}

// Callers evaluate this for accepted requests too; the answer functions then ignore the text.
QString refusalText(const GatewayResult &result) {
    if (!result.reason.isEmpty())
        return result.reason;
    const QString said = ClientGateway::reasonFor(result.sent);
    return said.isEmpty() ? QStringLiteral("refused") : said;
}

Lx200Conversation::Lx200Conversation(ClientGateway &gateway, const Lx200Mount &mount,
                                     ClientOrigin origin)
    : gateway(gateway), mount(mount), origin_(std::move(origin)) {}

// Replies are joined in command order, and a command without a reply adds nothing. Feeding
// ":GR#:GD" answers GR now, while GD waits in the parser for a later call.
QByteArray Lx200Conversation::take(const QByteArray &bytes, int *recognized) {
    QByteArray answers;
    int known = 0;
    for (const Lx200Command &command : parser.feed(bytes)) {
        if (command.kind != Command::Unknown)
            ++known;
        if (const std::optional<QByteArray> answer = handle(command))
            answers += *answer;
    }
    // Polls count as signs of life: a client that holds a direction and polls keeps it.
    if (known > 0)
        gateway.noteActivity(origin_);
    if (recognized)
        *recognized = known;
    return answers;
}

GatewayResult Lx200Conversation::submit(const ClientRequest &request) {
    return gateway.submit(origin_, request);
}

ClientRequest Lx200Conversation::positionRequest(RequestKind kind) const {
    ClientRequest request;
    request.kind = kind;
    request.ra = targetRa.value_or(0);
    request.dec = targetDec.value_or(0);
    // The equinox is read when the request is made, not when the target was set. The zeros above
    // are never sent, since handle() checks both coordinates first.
    request.equinox = mount.equinox();
    return request;
}

std::optional<QByteArray> Lx200Conversation::handle(const Lx200Command &command) {
    switch (command.kind) {
    case Command::TogglePrecision:
        highPrecision = !highPrecision;
        return std::nullopt;
    // An unreadable argument leaves the earlier target in place. After the break, answer() sends
    // "1" or "0" according to the same valid flag.
    case Command::SetRa:
        if (command.valid)
            targetRa = command.angle;
        break;
    case Command::SetDec:
        if (command.valid)
            targetDec = command.angle;
        break;
    case Command::GoTo: {
        if (!targetRa || !targetDec)
            return goToAnswer(false, QStringLiteral("no target"));
        const GatewayResult result = submit(positionRequest(RequestKind::GoTo));
        return goToAnswer(result.accepted(), refusalText(result));
    }
    case Command::Sync: {
        if (!targetRa || !targetDec)
            return syncAnswer(false, QStringLiteral("no target"));
        const GatewayResult result = submit(positionRequest(RequestKind::Sync));
        return syncAnswer(result.accepted(), refusalText(result));
    }
    // An empty result means the command was carried out silently, so it must end here. None means
    // it was no motion command, and it goes on to answer().
    default:
        if (const std::optional<QByteArray> moved = handleMotion(command))
            return moved->isEmpty() ? std::nullopt : moved;
        break;
    }
    // The site, date and time that apps set are acknowledged as they expect, never applied:
    // the console's own site stays what its operator set.
    return answer(command, mount.context(highPrecision));
}

// Stop, motion, rates, pulses, park: an empty answer for a command handled without one,
// none for a command that is not of this kind.
std::optional<QByteArray> Lx200Conversation::handleMotion(const Lx200Command &command) {
    ClientRequest request;
    switch (command.kind) {
    case Command::Stop:
        request.kind = RequestKind::Stop;
        break;
    case Command::Move:
    case Command::Halt:
        // Halt releases just the named direction, whereas Stop carries no direction at all.
        request.kind = command.kind == Command::Move ? RequestKind::Press : RequestKind::Release;
        request.direction = directionBit(command.direction);
        request.speed = speed;
        break;
    case Command::Pulse:
        request.kind = RequestKind::Pulse;
        request.direction = directionBit(command.direction);
        request.durationMs = command.durationMs;
        break;
    case Command::Rate:
        // The rate is only remembered: it goes out with the next Move or Halt, and nothing is sent
        // for it now.
        speed = speedOf(command.rate);
        return QByteArray();
    case Command::Park:
        request.kind = RequestKind::Park;
        break;
    case Command::Unpark:
        request.kind = RequestKind::Unpark;
        break;
    default:
        return std::nullopt;
    }
    // The result is not passed on, because these commands have no reply in which a refusal could
    // be told.
    submit(request);
    return QByteArray();
}

} // namespace lx200
