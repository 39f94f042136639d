#pragma once
// What the main window shows of the served clients' requests: it decides nothing, the client
// gateway does (links/client_gateway.h); the display fills the target fields and the object
// line from what the gateway reports.
#include "frame/guard.h"
#include "frame/signals.h"

#include <QObject>

class ClientGateway;
class MainCommands;
struct ClientOrigin;
struct ClientRequest;
struct GatewayResult;
struct MainTexts;
namespace console {
class ConsoleModel;
}

class ClientDisplay : public QObject {
    Q_OBJECT
public:
    // gateway may be null (a window without served clients); texts and report belong to the
    // window and live as long as the display.
    ClientDisplay(ClientGateway *gateway, console::ConsoleModel *model, MainCommands *commands,
                  const MainTexts *texts, const guard::TReporter *report);

Q_SIGNALS:
    // A client's position for the observing list while it is open.
    void pointForList(const signals_::Tpoint_data &point);

private:
    void onClientGoTo(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void onClientSync(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void onClientPoint(const ClientOrigin &origin, double raJ2000, double decJ2000);
    void onClientRequest(const ClientOrigin &origin, const ClientRequest &request,
                         const GatewayResult &result);

    ClientGateway *const gateway;
    console::ConsoleModel *const model;
    MainCommands *const commands;
    const MainTexts *const texts;
};
