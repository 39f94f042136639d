#pragma once
// A console without windows serving LX200: the simulator in this process (so the tests look at
// the mount itself), the controller session linked to it, the client gateway, and the LX200
// server on a port the system chose, with its pseudo-terminal.
#include "frame/params.h"
#include "links/client_gateway.h"
#include "links/ctrl_session.h"
#include "links/lx200_server.h"
#include "sim_server.h"
#include "test_env.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lx200test {

constexpr double DEG = 3600;
constexpr double HOUR = 54000;
constexpr int WAIT_MS = 15000;

// Angular distance between two positions, arcseconds (RA by its shorter way).
inline double separation(double ra1, double dec1, double ra2, double dec2) {
    double dra = std::fmod(std::abs(ra1 - ra2), 1296000.0);
    dra = std::min(dra, 1296000.0 - dra) * std::cos(dec1 / DEG * M_PI / 180);
    return std::hypot(dra, dec1 - dec2);
}

class Lx200Console : public ::testing::Test {
protected:
    void SetUp() override {
        sim::TSimOptions options;
        options.PORT = 0;
        options.verbose = qEnvironmentVariableIsSet("LX200_TEST_TRACE");
        simServer = std::make_unique<sim::TSimServer>(options);
        ASSERT_TRUE(simServer->start());
        params::INIT_PARAM();
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(simServer->PORT()));
        params::SET_PARAM("TCP_Server", "Off");
        params::SET_PARAM("LX200_Clients", "127.0.0.1");
        session = std::make_unique<ctrl_session::CtrlSession>();
        gateway = std::make_unique<ClientGateway>(*session);
        mount = std::make_unique<lx200::Lx200Mount>(*session);
        server = std::make_unique<lx200::Lx200Server>(*gateway, *mount, 0);
        ASSERT_TRUE(server->listening());
        if (qEnvironmentVariableIsSet("LX200_TEST_TRACE"))
            QObject::connect(
                gateway.get(), &ClientGateway::requestHandled,
                [](const ClientOrigin &o, const ClientRequest &r, const GatewayResult &g) {
                    qInfo() << o.protocol << int(r.kind) << r.ra << r.dec << int(g.sent) << g.reason
                            << g.note;
                });
        session->start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return session->responding(); }, WAIT_MS));
    }
    void TearDown() override {
        server.reset();
        mount.reset();
        gateway.reset();
        session.reset();
        simServer.reset();
    }

    sim::TMount &simMount() { return simServer->mount(); }
    bool waitForState(qint32 state, int ms = WAIT_MS) {
        return QTest::qWaitFor([&] { return simMount().state() == state; }, ms);
    }
    // A position above the horizon and far from the Sun: an hour east of the meridian, high.
    void highEast(double &ra, double &dec) {
        ra = std::fmod(simMount().LST() + HOUR, 1296000.0);
        dec = 60 * DEG;
    }

    std::unique_ptr<sim::TSimServer> simServer;
    std::unique_ptr<ctrl_session::CtrlSession> session;
    std::unique_ptr<ClientGateway> gateway;
    std::unique_ptr<lx200::Lx200Mount> mount;
    std::unique_ptr<lx200::Lx200Server> server;
};

// A raw LX200 client on loopback TCP.
class RawClient {
public:
    explicit RawClient(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }
    bool connected() {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.waitForConnected(WAIT_MS);
    }
    void send(const QByteArray &bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // Sends and collects the answer up to `count` bytes or its '#' (whichever comes first).
    QByteArray ask(const QByteArray &bytes, int count = -1) {
        got.clear();
        send(bytes);
        (void)QTest::qWaitFor(
            [&] {
                got += socket.readAll();
                return count > 0 ? got.size() >= count : got.endsWith('#');
            },
            WAIT_MS);
        return got;
    }
    bool closedByServer(int ms = WAIT_MS) {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                               ms);
    }

    QTcpSocket socket;
    QByteArray got;
};

} // namespace lx200test
