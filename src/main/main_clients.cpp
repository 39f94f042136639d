// What the main window shows of the served clients' requests: it decides nothing, the client
// gateway does (links/client_gateway.h); the window fills the target fields and the object
// line from what the gateway reports.
#include "telescope.h"

#include "links/client_gateway.h"

void TMain_View::showGateway(ClientGateway *gateway) {
    this->gateway = gateway;
    const auto on = [this, gateway](auto signal, auto handler) {
        guard::connect(gateway, signal, this, handler, &report);
    };
    on(&ClientGateway::goToSent, &TMain_View::onClientGoTo);
    on(&ClientGateway::syncSent, &TMain_View::onClientSync);
    on(&ClientGateway::pointForList, &TMain_View::onClientPoint);
    on(&ClientGateway::requestHandled, &TMain_View::onClientRequest);
}

void TMain_View::ONSTELLARIUMRCV(double RA, double DE) {
    if (!gateway)
        return;
    ClientRequest request;
    request.kind = RequestKind::GoTo;
    request.ra = RA;
    request.dec = DE;
    request.equinox = Equinox::Controller;
    gateway->submit({QStringLiteral("Stellarium"), QString(), newClientId()}, request);
}

void TMain_View::onClientGoTo(const ClientOrigin &origin, double raJ2000, double decJ2000) {
    // The client names no object: the line says who sent the mount there instead.
    model->setCurrentObject(gotoFromMsg.arg(origin.address, origin.protocol));
    model->goToSent();
    setTarget(raJ2000, decJ2000);
}

void TMain_View::onClientSync(const ClientOrigin &origin, double raJ2000, double decJ2000) {
    model->setCurrentObject(syncFromMsg.arg(origin.address, origin.protocol));
    setTarget(raJ2000, decJ2000);
}

void TMain_View::onClientPoint(const ClientOrigin &, double raJ2000, double decJ2000) {
    signals_::Tpoint_data point;
    point.RA = raJ2000;
    point.DE = decJ2000;
    point.SRC = signals_::SRCTCP;
    Q_EMIT pointForPreselect(point);
}

void TMain_View::onClientRequest(const ClientOrigin &, const ClientRequest &request,
                                 const GatewayResult &result) {
    // The window says what became of a client's go-to or sync as of its own commands; the
    // other requests leave the object line to the operator's.
    if ((request.kind != RequestKind::GoTo && request.kind != RequestKind::Sync) || result.toList)
        return;
    if (result.sent == ctrl_session::TSendResult::REFUSED)
        model->commandRefused(emergencyHintMsg);
    else
        sent(result.sent, true);
}
