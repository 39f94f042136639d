// The main window's planetarium link: go-to requests from scripted planetarium clients become
// target fields and a go-to for the scripted controller (or a candidate for the preselect
// list), position reports go on to the listed clients, and the server follows the edited
// parameters.
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "windows/params_edit.h"
#include "windows/preselect.h"

#include <QTimer>

#include <memory>

namespace cp = ctrl_protocol;

namespace {

// A go-to request as the planetarium sends it; RA and Dec as the four bytes on the wire. The
// client time is filled with something the console must not read.
QByteArray gotoRequest(const char *ra, const char *dec, int length = 20, int type = 0) {
    QByteArray msg(length, '\0');
    cp::puT16(msg, 0, quint16(length));
    cp::puT16(msg, 2, quint16(type));
    msg.replace(4, 8, QByteArray::fromHex("1122334455667788"));
    msg.replace(12, 4, QByteArray::fromHex(ra));
    msg.replace(16, 4, QByteArray::fromHex(dec));
    return msg.left(length);
}

// Stands in for the preselect list: keeps the positions posted to "F_preselect".
// Takes the positions the main window hands to the observing list, in its place.
struct PointReceiver {
    explicit PointReceiver(TMain_View *view) {
        QObject::disconnect(view, &TMain_View::pointForPreselect, nullptr, nullptr);
        QObject::connect(view, &TMain_View::pointForPreselect,
                         [this](const signals_::Tpoint_data &point) {
                             ++messages;
                             points.append(point);
                         });
    }
    QList<signals_::Tpoint_data> points;
    int messages = 0;
};

} // namespace

class PlanetariumLinkTest : public MainViewTest {
protected:
    // The server on a port of its own for clients from 127.0.0.1, and the controller link.
    void startServer() {
        params::SET_PARAM("TCP_Server", "On");
        params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
        params::SET_PARAM("TCP_Clients", "127.0.0.1");
        connectLink();
        ASSERT_TRUE(view->session()->STELL);
        ASSERT_TRUE(view->session()->STELL->listening());
    }

    // A planetarium client from the address `from`, connected to the console's server (and,
    // when listed, counted by it).
    std::unique_ptr<QTcpSocket> planetarium(const char *from = "127.0.0.1", bool listed = true) {
        const int before = view->session()->STELL->CONNECTIONCOUNT;
        auto socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(socket->bind(QHostAddress(QString::fromLatin1(from)), 0));
        socket->connectToHost(QHostAddress::LocalHost, view->session()->STELL->serverPort());
        EXPECT_TRUE(socket->waitForConnected(5000));
        if (listed) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return view->session()->STELL->CONNECTIONCOUNT == before + 1; }));
        }
        return socket;
    }

    // Writes a planetarium message and waits until the window has handled it.
    void request(QTcpSocket &client, const QByteArray &bytes) {
        int handled = 0;
        const auto c = QObject::connect(view->session()->STELL, &ipconnect::TTCP_SERVER::received,
                                        [&] { ++handled; });
        client.write(bytes);
        client.flush();
        EXPECT_TRUE(QTest::qWaitFor([&] { return handled > 0; }));
        QObject::disconnect(c);
    }

    // Bytes from a planetarium client's socket until n have come (or the wait ends).
    static QByteArray readFrom(QTcpSocket &client, int n) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= n; }));
        return client.readAll();
    }

    void closeEditor(int result) {
        Tparam_view *editor = windows->paramEditor();
        QTimer::singleShot(0, [editor, result] { editor->done(result); });
    }
};

TEST_F(PlanetariumLinkTest, GoToFillsTheTargetFieldsAndSendsTheSameAngles) {
    startServer();
    auto client = planetarium();
    view->L_Object()->setText("M 31");

    // The wire's angles read as the planetarium means them: Dec signed, RA above 12 h read
    // as negative and brought back into the day.
    const struct {
        const char *ra, *dec, *raText, *decText;
    } cases[] = {
        {"00000080", "00000020", "12h00m00.0s", "45d00'00.0\""},
        {"00000040", "398ee3f8", "6h00m00.0s", "-10d00'00.0\""},
        {"000000c0", "000000e0", "18h00m00.0s", "-45d00'00.0\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raText);
        view->conn_led_on()->hide();
        request(*client, gotoRequest(c.ra, c.dec));
        EXPECT_FALSE(view->conn_led_on()->isHidden());
        EXPECT_EQ(view->GoTo_RA()->text().trimmed(), c.raText);
        EXPECT_EQ(view->GoTo_Dec()->text().trimmed(), c.decText);
        const QByteArray sent = ctrl.take(20);
        ASSERT_EQ(sent.size(), 20);
        EXPECT_EQ(cp::msgLength(sent), 20);
        EXPECT_EQ(cp::msgType(sent), cp::MT_POSITION);
        EXPECT_EQ(sent.mid(12, 4).toHex(), QByteArray(c.ra));
        EXPECT_EQ(sent.mid(16, 4).toHex(), QByteArray(c.dec));
    }
    // The planetarium names no object: the line names who sent the mount there.
    EXPECT_EQ(view->L_Object()->text(), "Go-to from 127.0.0.1 (Stellarium)");
    // Nothing goes back to the planetarium on its own.
    EXPECT_EQ(client->bytesAvailable(), 0);
}

TEST_F(PlanetariumLinkTest, OtherLengthsAndTypesMoveNothing) {
    startServer();
    auto client = planetarium();
    view->GoTo_RA()->setText("1h00m00.0s");
    view->GoTo_Dec()->setText("10d00'00.0\"");

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"length 24", gotoRequest("00000080", "00000020", 24)},
        {"length 16", gotoRequest("00000080", "00000020", 16)},
        {"type 1", gotoRequest("00000080", "00000020", 20, 1)},
        {"type 256", gotoRequest("00000080", "00000020", 20, 256)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view->conn_led_on()->hide();
        request(*client, c.bytes);
        EXPECT_FALSE(view->conn_led_on()->isHidden());
        EXPECT_EQ(view->GoTo_RA()->text(), "1h00m00.0s");
        EXPECT_EQ(view->GoTo_Dec()->text(), "10d00'00.0\"");
    }
    // The connection stays and stays in step: the next proper request is the first thing the
    // controller hears.
    request(*client, gotoRequest("00000040", "398ee3f8"));
    const QByteArray sent = ctrl.take(20);
    EXPECT_EQ(sent.mid(12, 8).toHex(), "00000040398ee3f8");
    EXPECT_TRUE(ctrl.received.isEmpty());
}

TEST_F(PlanetariumLinkTest, WhilePreselectIsVisibleThePositionGoesToTheList) {
    startServer();
    windows->preselect(); // built before the stand-in takes its place
    PointReceiver preselect(view);
    auto client = planetarium();
    view->L_Object()->setText("M 42");
    view->GoTo_RA()->setText("1h00m00.0s");
    view->GoTo_Dec()->setText("10d00'00.0\"");
    windows->preselect()->show();

    request(*client, gotoRequest("00000080", "00000020"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preselect.messages == 1; }));
    ASSERT_EQ(preselect.points.size(), 1);
    EXPECT_DOUBLE_EQ(preselect.points[0].RA, 648000);
    EXPECT_DOUBLE_EQ(preselect.points[0].DE, 162000);
    EXPECT_EQ(preselect.points[0].SRC, signals_::SRCTCP);
    EXPECT_TRUE(preselect.points[0].NAME.isEmpty());
    EXPECT_EQ(view->GoTo_RA()->text(), "1h00m00.0s");
    EXPECT_EQ(view->GoTo_Dec()->text(), "10d00'00.0\"");
    EXPECT_EQ(view->L_Object()->text(), "M 42");

    // Closed again, the list gets nothing more and the mount moves; the go-to above had sent
    // nothing.
    windows->preselect()->hide();
    request(*client, gotoRequest("00000040", "398ee3f8"));
    EXPECT_EQ(ctrl.take(20).mid(12, 8).toHex(), "00000040398ee3f8");
    EXPECT_TRUE(ctrl.received.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(preselect.messages, 1);
}

TEST_F(PlanetariumLinkTest, ReportsReachEveryListedClientByteForByteAndNoOther) {
    startServer();
    auto first = planetarium();
    auto second = planetarium();
    auto stranger = planetarium("127.0.0.2", false);
    // The stranger is dropped when it connects; what it wrote first does not reach the mount.
    stranger->write(gotoRequest("00000080", "00000020"));
    stranger->flush();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return stranger->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(view->session()->STELL->CONNECTIONCOUNT, 2);

    // Two reports in one write, with time bytes the console does not interpret.
    QByteArray reports = cp::encodePosition(54000, 648000, 162000, cp::CTRL_TRACKING) +
                         cp::encodePosition(108000, 1000, -3600, cp::CTRL_POINTING);
    reports.replace(4, 4, QByteArray::fromHex("deadbeef"));
    reports.replace(24 + 4, 4, QByteArray::fromHex("01020304"));
    deliver(reports, 2);
    EXPECT_EQ(readFrom(*first, 48), reports);
    EXPECT_EQ(readFrom(*second, 48), reports);
    EXPECT_EQ(stranger->bytesAvailable(), 0);

    request(*first, gotoRequest("00000040", "398ee3f8"));
    EXPECT_EQ(ctrl.take(20).mid(12, 8).toHex(), "00000040398ee3f8");
    EXPECT_TRUE(ctrl.received.isEmpty());
}

TEST_F(PlanetariumLinkTest, ServerFollowsTheEditedParametersOnItsPort) {
    startServer();
    auto old = planetarium();
    const quint16 port = view->session()->STELL->serverPort();
    params::SET_PARAM("TCP_Server_Port", QString::number(port));

    // Cancel keeps the server and its clients.
    const QPointer<ipconnect::TTCP_SERVER> before = view->session()->STELL;
    closeEditor(QDialog::Rejected);
    view->Parameters1Click();
    EXPECT_EQ(view->session()->STELL, before);
    EXPECT_EQ(view->session()->STELL->CONNECTIONCOUNT, 1);

    // Saved: a new server at once on the same port; the old one's clients are dropped.
    closeEditor(QDialog::Accepted);
    view->Parameters1Click();
    ASSERT_TRUE(view->session()->STELL);
    EXPECT_NE(view->session()->STELL, before);
    EXPECT_EQ(view->session()->STELL->serverPort(), port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return old->state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(ctrl.waitForClient(view->session()->CTRL));

    // The new server drives the mount and gets the reports.
    auto client = planetarium();
    request(*client, gotoRequest("00000080", "00000020"));
    EXPECT_EQ(ctrl.take(20).mid(12, 8).toHex(), "0000008000000020");
    const QByteArray report = cp::encodePosition(54000, 648000, 162000, cp::CTRL_POINTING);
    deliver(report);
    EXPECT_EQ(readFrom(*client, 24), report);

    // Off closes the port; on opens it again on TCP_Server_Port.
    params::SET_PARAM("TCP_Server", "Off");
    closeEditor(QDialog::Accepted);
    view->Parameters1Click();
    EXPECT_FALSE(view->session()->STELL);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(2000));

    params::SET_PARAM("TCP_Server", "On");
    closeEditor(QDialog::Accepted);
    view->Parameters1Click();
    ASSERT_TRUE(view->session()->STELL);
    EXPECT_EQ(view->session()->STELL->serverPort(), port);
    planetarium();

    // A port number beyond 16 bits opens nothing, and above all not the port it would be cut
    // to.
    params::SET_PARAM("TCP_Server_Port", QString::number(65536 + port));
    closeEditor(QDialog::Accepted);
    view->Parameters1Click();
    EXPECT_FALSE(view->session()->STELL && view->session()->STELL->listening());
    QTcpSocket cut;
    cut.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(cut.waitForConnected(2000));
}
