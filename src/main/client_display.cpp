/*
 * Passes what the client gateway reports about served clients on to the main window. The
 * constructor connects four gateway signals to the handlers, which update the object line and
 * target through the model and commands, or re-emit a position as pointForList.
 */
#include "client_display.h"

#include "console/console_model.h"
#include "links/client_gateway.h"
#include "main_commands.h"
#include "main_texts.h"

ClientDisplay::ClientDisplay(ClientGateway *gateway, console::ConsoleModel *model,
                             MainCommands *commands, const MainTexts *texts,
                             const guard::TReporter *report)
    : gateway(gateway), model(model), commands(commands), texts(texts) {
    // With no gateway nothing gets connected, so the handlers never run.
    if (!gateway)
        return;
    const auto on = [this, gateway, report](auto signal, auto handler) {
        guard::connect(gateway, signal, this, handler, report);
    };
    on(&ClientGateway::goToSent, &ClientDisplay::onClientGoTo);
    on(&ClientGateway::syncSent, &ClientDisplay::onClientSync);
    on(&ClientGateway::pointForList, &ClientDisplay::onClientPoint);
    on(&ClientGateway::requestHandled, &ClientDisplay::onClientRequest);
}

void ClientDisplay::onClientGoTo(const ClientOrigin &origin, double raJ2000, double decJ2000) {
    // The client names no object: the line says who sent the mount there instead.
    model->setCurrentObject(texts->gotoFromMsg.arg(origin.address, origin.protocol));
    // Told to the model for a go-to only; a sync changes just the object line and the target.
    model->goToSent();
    commands->setTarget(raJ2000, decJ2000);
}

void ClientDisplay::onClientSync(const ClientOrigin &origin, double raJ2000, double decJ2000) {
    model->setCurrentObject(texts->syncFromMsg.arg(origin.address, origin.protocol));
    commands->setTarget(raJ2000, decJ2000);
}

void ClientDisplay::onClientPoint(const ClientOrigin &, double raJ2000, double decJ2000) {
    signals_::Tpoint_data point;
    point.RA = raJ2000;
    point.DE = decJ2000;
    // The source mark is all the list learns of the origin: address and protocol are dropped here.
    point.SRC = signals_::SRCTCP;
    Q_EMIT pointForList(point);
}

void ClientDisplay::onClientRequest(const ClientOrigin &, const ClientRequest &request,
                                    const GatewayResult &result) {
    // The window says what became of a client's go-to or sync as of its own commands; the
    // other requests leave the object line to the operator's.
    if ((request.kind != RequestKind::GoTo && request.kind != RequestKind::Sync) || result.toList)
        return;
    // Points that went to the list have already returned, so sent is read only for a go-to or
    // sync. REFUSED gets the emergency hint and bypasses commands->sent.
    if (result.sent == ctrl_session::TSendResult::REFUSED)
        model->commandRefused(texts->emergencyHintMsg);
    else
        commands->sent(result.sent, true);
}
