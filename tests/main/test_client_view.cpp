// What the main window shows of a served client's requests, which the client gateway decides:
// the object line names the client, the target fields take the position, a refusal is said.
#include "links/client_gateway.h"
#include "main_view_fixture.h"

namespace cp = ctrl_protocol;

class ClientViewTest : public MainViewTest {
protected:
    ClientGateway &gateway() { return *windows->gateway; }
    static ClientRequest at(RequestKind kind, double ra, double dec) {
        ClientRequest request;
        request.kind = kind;
        request.ra = ra;
        request.dec = dec;
        return request;
    }
    const ClientOrigin phone{"LX200", "192.168.1.33", newClientId()};
};

TEST_F(ClientViewTest, AClientsGoToAndSyncNameTheClientInTheObjectLine) {
    connectLink();
    view->GoTo_RA()->setText("1h00m00.0s");
    EXPECT_TRUE(gateway().submit(phone, at(RequestKind::GoTo, 297000, 79200)).accepted());
    EXPECT_EQ(ctrl.take(20).mid(2, 2).toHex(), "0000"); // a go-to went out
    EXPECT_EQ(view->L_Object()->text(), "Go-to from 192.168.1.33 (LX200)");
    EXPECT_EQ(view->GoTo_RA()->text().trimmed(), "5h30m00.0s");
    EXPECT_EQ(view->GoTo_Dec()->text().trimmed(), "22d00'00.0\"");

    EXPECT_TRUE(gateway().submit(phone, at(RequestKind::Sync, 310500, 79200)).accepted());
    EXPECT_EQ(ctrl.take(20).size(), 20);
    EXPECT_EQ(view->L_Object()->text(), "Sync from 192.168.1.33 (LX200)");
    EXPECT_EQ(view->GoTo_RA()->text().trimmed(), "5h45m00.0s");

    // The operator's own commands go on as before: the next object chosen names itself.
    windows->model->setCurrentObject("M 42");
    EXPECT_EQ(view->L_Object()->text(), "M 42");
}

TEST_F(ClientViewTest, ARefusedGoToLeavesTheFieldsAndSaysWhy) {
    connectLink();
    view->GoTo_RA()->setText("1h00m00.0s");
    view->session()->emergency(true);
    ctrl.take(20);
    const GatewayResult result = gateway().submit(phone, at(RequestKind::GoTo, 297000, 79200));
    EXPECT_EQ(result.reason, "emergency stop");
    EXPECT_EQ(view->GoTo_RA()->text(), "1h00m00.0s");
    EXPECT_EQ(view->L_Object()->text(), view->texts().emergencyHintMsg);
    QTest::qWait(30);
    EXPECT_TRUE(ctrl.received.isEmpty());
}
