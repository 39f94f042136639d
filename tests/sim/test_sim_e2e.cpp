// The simulator over loopback TCP with a scripted console: go-to to lock, emergency, the
// parameter round trip across a restart, malformed input, and the program itself.
#include "links/framing.h"
#include "sim_server.h"
#include "sky/convert.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ctrl_protocol;

namespace {

// Angles here are in arcseconds: 40 * DEG is 144000, and a full turn is 1296000.
constexpr double DEG = 3600;
// Upper bound in real time for one wait. A wait ends as soon as its condition holds, so the large
// value costs time only when a test fails.
constexpr int WAIT_MS = 10000;

// A console reduced to its link: it sends what the test says and keeps every whole
// controller message it receives.
class TScriptedConsole {
public:
    // Only starts the connection, since connectToHost returns at once; call connected() before
    // relying on the link. The read handler is attached first, so it is in place for the earliest
    // bytes.
    explicit TScriptedConsole(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            // One read may complete no message, one or several, so the handler loops over whatever
            // the framer hands back.
            for (const QByteArray &m : framer.feed(socket.readAll()))
                got.append(decodeCtrl(m));
        });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }

    bool connected() {
        // qWaitFor runs the event loop while it waits, so a server object living in the same
        // thread gets its turn as well. A plain sleep here would starve both ends.
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                               WAIT_MS);
    }

    void send(const QByteArray &message) {
        socket.write(message);
        // Tries to hand the bytes to the system now, not at the next turn of the event loop, so
        // two calls in a row are two writes.
        socket.flush();
    }

    // Waits for a message from index `from` on that matches; returns its index or -1.
    int waitFor(const std::function<bool(const TCtrlMsg &)> &match, int from = 0,
                int timeoutMs = WAIT_MS) {
        int found = -1;
        (void)QTest::qWaitFor(
            [&] {
                // Each poll scans again from the start index, so a message that came in before the
                // call counts too. Indices stay valid because got is only ever appended to.
                for (int i = from; i < got.size(); ++i)
                    if (match(got[i])) {
                        found = i;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

    // The search includes index `from` itself. Pass the index of an earlier message to look from
    // there on, or the current size of got to accept only reports still to come.
    int waitForState(qint32 state, int from = 0) {
        return waitFor(
            [state](const TCtrlMsg &m) {
                return m.kind == TCtrlMsg::Kind::POSITION && m.pos.state == state;
            },
            from);
    }

    // Runs the console's receiver over the parameter packets received from `from` on, up to
    // and including the first end packet.
    TReceiveResult receive(int from, params::PARAM_LIST_T &table, int &count) {
        // Waits for the end packet before any packet is processed, so the loop below runs over a
        // complete answer. Other messages mixed into it, such as position reports, are skipped
        // there.
        const int end =
            waitFor([](const TCtrlMsg &m) { return m.kind == TCtrlMsg::Kind::ParamEnd; }, from);
        // No end packet in time: NONE, with table and count untouched.
        if (end < 0)
            return TReceiveResult::NONE;
        TParamExchange state;
        TReceiveResult result = TReceiveResult::NONE;
        for (int i = from; i <= end; ++i)
            if (got[i].kind == TCtrlMsg::Kind::ParamText ||
                got[i].kind == TCtrlMsg::Kind::ParamEnd) {
                // got holds decoded messages while the receiver takes raw packets, so each one is
                // rebuilt. An end packet is the template, and its bytes from offset 4 are
                // overwritten by the same number of text bytes, which leaves its length unchanged.
                QByteArray packet = encodeCtrlParamEnd();
                packet.replace(4, int(got[i].TEXT.size()), got[i].TEXT);
                result = receiveParamPacket(state, packet, table, count);
            }
        // The verdict for the end packet, as every packet overwrites the result of the one before.
        return result;
    }

    // Requests the parameter set and receives it.
    TReceiveResult fetch(params::PARAM_LIST_T &table, int &count) {
        // Taken before the request goes out, so packets of an earlier answer are not mistaken for
        // this one.
        const int from = int(got.size());
        send(encodeParamRequest());
        return receive(from, table, count);
    }

    QTcpSocket socket;
    framing::TFramer framer{CTRL_MSG_LEN, framing::TBadLength::DROP};
    QList<TCtrlMsg> got;
};

sim::TSimOptions testOptions() {
    sim::TSimOptions o;
    o.HOST = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port; tests read the real one from server.PORT().
    o.PORT = 0;
    o.timeScale = 20;
    o.rate = 50;
    o.sunLimit = 0; // wherever the Sun is today, it refuses nothing
    o.startTime = QDateTime(QDate(2024, 3, 20), QTime(22, 0), Qt::UTC);
    return o;
}

// Compares the whole flag byte and does not test single bits: an alert carrying MSG_LOCK |
// MSG_PARK | MSG_FLRNG does not match MSG_LOCK alone. Which of those bits are on is told by
// alert.VALUE.
bool isAlert(const TCtrlMsg &m, quint8 flags) {
    return m.kind == TCtrlMsg::Kind::ALERT && m.alert.flags == flags;
}

// Shortest distance between two right ascensions around the circle, 0 to 648000. For a = 10 and b
// = 1295990 the sum is -647980, which wraps to 648020 and gives 20, where a plain difference would
// give 1295980.
double raDiff(double a, double b) {
    return std::fabs(convert::CHECKBOUND(a - b + 648000, 0, 1296000) - 648000);
}

} // namespace

TEST(SimEndToEnd, GoToMotionLockThenEmergencyAndRelease) {
    sim::TSimServer server(testOptions());
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    TScriptedConsole console(server.PORT());
    ASSERT_TRUE(console.connected());
    int first = console.waitForState(CTRL_STOP);
    ASSERT_GE(first, 0);

    // 30 degrees east of the meridian at the reported sidereal time. The wrap matters near the end
    // of the circle: 1250000 + 108000 = 1358000 becomes 62000.
    const double ra =
        convert::CHECKBOUND(console.got[first].pos.lstRanged() + 30 * DEG, 0, 1296000);
    const double dec = 40 * DEG;
    console.send(encodeGoto(ra, dec));
    const int target = console.waitFor([](const TCtrlMsg &m) { return isAlert(m, MSG_GOTO); });
    ASSERT_GE(target, 0);
    EXPECT_LT(raDiff(console.got[target].alert.RA, ra), 1);
    EXPECT_NEAR(console.got[target].alert.DE, dec, 1);

    // Motion: two slewing reports with different positions.
    const int slew1 = console.waitForState(CTRL_POINTING, target);
    ASSERT_GE(slew1, 0);
    // Starts one past slew1 and asks for more than an arcminute of change in declination, so a
    // repeated report cannot pass as motion. got is indexed afresh on each call, because appending
    // may move its elements.
    const int slew2 = console.waitFor(
        [&](const TCtrlMsg &m) {
            return m.kind == TCtrlMsg::Kind::POSITION && m.pos.state == CTRL_POINTING &&
                   std::fabs(m.pos.DE - console.got[slew1].pos.DE) > 60;
        },
        slew1 + 1);
    EXPECT_GE(slew2, 0);

    // The three flags are reported together; a VALUE of just MSG_LOCK means locked, not parked and
    // outside the flip range.
    const int lock = console.waitFor(
        [](const TCtrlMsg &m) {
            return isAlert(m, MSG_LOCK | MSG_PARK | MSG_FLRNG) && m.alert.VALUE == MSG_LOCK;
        },
        target);
    ASSERT_GE(lock, 0);
    const int tracking = console.waitForState(CTRL_TRACKING, lock);
    ASSERT_GE(tracking, 0);
    EXPECT_LT(raDiff(console.got[tracking].pos.raRanged(), ra), 2);
    EXPECT_NEAR(console.got[tracking].pos.DE, dec, 2);

    console.send(encodeEmergency(true));
    const int emergency = console.waitFor(
        [](const TCtrlMsg &m) { return m.kind == TCtrlMsg::Kind::EmergencyState && m.VALUE == 1; },
        tracking);
    ASSERT_GE(emergency, 0);
    EXPECT_GE(
        console.waitFor(
            [](const TCtrlMsg &m) { return isAlert(m, MSG_EXT) && m.alert.ext == MSG_EXT_EMR; },
            emergency),
        0);
    ASSERT_GE(console.waitForState(CTRL_EMERGENCY, emergency), 0);

    // A go-to while in emergency is ignored; the release returns to Stop.
    console.send(encodeGoto(ra, dec));
    // Both messages travel over one connection in order, so once the release is reported the go-to
    // has already been handled. Without that, finding no MSG_GOTO below would prove nothing.
    console.send(encodeEmergency(false));
    const int released = console.waitFor(
        [](const TCtrlMsg &m) { return m.kind == TCtrlMsg::Kind::EmergencyState && m.VALUE == 0; },
        emergency);
    ASSERT_GE(released, 0);
    for (int i = emergency; i < released; ++i)
        EXPECT_FALSE(isAlert(console.got[i], MSG_GOTO));
    EXPECT_GE(console.waitForState(CTRL_STOP, released), 0);
}

TEST(SimEndToEnd, ParameterEditSurvivesARestartWithTheSameFile) {
    sim::TSimOptions options = testOptions();
    options.paramFile = mrtest::freshDir("e2e-params") + "/sim.ini";
    params::PARAM_LIST_T table;
    int count = 0;
    {
        // The braces destroy the console and then this server before the file is checked and the
        // second server opens it.
        sim::TSimServer server(options);
        ASSERT_TRUE(server.start());
        TScriptedConsole console(server.PORT());
        ASSERT_TRUE(console.connected());
        ASSERT_EQ(console.fetch(table, count), TReceiveResult::DigestOk);
        for (auto &p : table) {
            // Values are edited in the console's wording. "No" reaches the server's table as
            // "False", and a console that fetches it again sees "No".
            if (p.NAME == "Slew_Rate")
                p.VALUE = "3";
            else if (p.NAME == "Sun_Check")
                p.VALUE = "No";
            else
                continue;
            p.MODIFIED = true;
        }
        TParamExchange state;
        beginSend(state);
        // The sender may need several steps. done is tested only before the next round, so the
        // packets of the final step are sent too.
        for (TSendStep step; !step.done;) {
            step = sendStep(state, table);
            for (const QByteArray &packet : step.packets)
                console.send(packet);
        }
        // The server takes in the packets from the event loop, so its table is polled. Sun_Check
        // needs no wait of its own, as both edits went out in one transfer.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.PARAMS().VALUE("Slew_Rate") == "3"; }, WAIT_MS));
        EXPECT_EQ(server.PARAMS().VALUE("Sun_Check"), "False");
        EXPECT_DOUBLE_EQ(server.mount().settings().slewRate, 3);
    }
    ASSERT_TRUE(QFile::exists(options.paramFile));

    sim::TSimServer restarted(options);
    ASSERT_TRUE(restarted.start());
    TScriptedConsole console(restarted.PORT());
    ASSERT_TRUE(console.connected());
    params::PARAM_LIST_T fresh;
    int freshCount = 0;
    ASSERT_EQ(console.fetch(fresh, freshCount), TReceiveResult::DigestOk);
    int checked = 0;
    for (const auto &p : fresh) {
        if (p.NAME == "Slew_Rate") {
            EXPECT_EQ(p.VALUE, "3");
            ++checked;
        }
        if (p.NAME == "Sun_Check") {
            EXPECT_EQ(p.VALUE, "No");
            ++checked;
        }
    }
    // Guards against a name missing from the table, which would leave its comparison unrun and the
    // test passing.
    EXPECT_EQ(checked, 2);
}

TEST(SimEndToEnd, MalformedInputIsIgnoredAndOtherConsolesKeepBeingServed) {
    sim::TSimOptions options = testOptions();
    options.keepConnections = true; // two consoles on this one host
    sim::TSimServer server(options);
    ASSERT_TRUE(server.start());
    TScriptedConsole first(server.PORT());
    TScriptedConsole second(server.PORT());
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(second.connected());
    // A client can be connected before the server has accepted it, so the server's own count is
    // polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() == 2; }, WAIT_MS));

    QByteArray unknownType = encodeParamEnd();
    puT16(unknownType, 2, 9);
    first.send(QByteArray(20, '\xFF'));                            // length field 65535
    first.send(QByteArray::fromHex("0500") + QByteArray(40, 'x')); // impossible length
    first.send(unknownType);
    // The garbage is dropped up to a read boundary; a later request is answered whole. Ask
    // again if a request happened to share a read with the garbage.
    TReceiveResult result = TReceiveResult::NONE;
    // The loop stops at the first result other than NONE, so a wrong digest is not retried and
    // fails the check below.
    for (int attempt = 0; attempt < 5 && result == TReceiveResult::NONE; ++attempt) {
        params::PARAM_LIST_T table;
        int count = 0;
        const int from = int(first.got.size());
        const QByteArray request = encodeParamRequest();
        first.send(request.left(7)); // one message in two writes
        first.send(request.mid(7));
        // A short wait of one second keeps a lost request cheap to repeat. When it succeeds the
        // end packet is already in got, and receive() does not wait again.
        if (first.waitFor([](const TCtrlMsg &m) { return m.kind == TCtrlMsg::Kind::ParamEnd; },
                          from, 1000) >= 0)
            result = first.receive(from, table, count);
    }
    EXPECT_EQ(result, TReceiveResult::DigestOk);

    // The first console leaves: the second still gets reports.
    first.socket.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() == 1; }, WAIT_MS));
    // Only reports that arrive after the first console has left count.
    const int now = second.got.size();
    EXPECT_GE(second.waitForState(CTRL_STOP, now), 0);
}

// A console that connects again from its host has given up the older connection: the older one
// is reset, so that nothing still on its way over it is acted on; --keep-connections serves both.
TEST(SimEndToEnd, AHostConnectingAgainReplacesItsOlderConnectionUnlessKept) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "replaced");
        sim::TSimOptions options = testOptions();
        options.keepConnections = keep;
        sim::TSimServer server(options);
        ASSERT_TRUE(server.start());
        TScriptedConsole older(server.PORT());
        ASSERT_TRUE(older.connected());
        // A report received here proves the server has taken this connection, which fixes the
        // order: the other console is the newer one.
        ASSERT_GE(older.waitForState(CTRL_STOP), 0);
        // Starts with a different error, so the value expected below can only have come from the
        // signal.
        QAbstractSocket::SocketError olderError = QAbstractSocket::UnknownSocketError;
        QObject::connect(&older.socket, &QTcpSocket::errorOccurred,
                         [&](QAbstractSocket::SocketError e) { olderError = e; });

        TScriptedConsole newer(server.PORT());
        ASSERT_TRUE(newer.connected());
        ASSERT_GE(newer.waitForState(CTRL_STOP), 0);
        if (!keep) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return older.socket.state() == QAbstractSocket::UnconnectedState; },
                WAIT_MS));
            // Qt gives this error when the other end closes the connection, which tells it apart
            // from a local disconnect.
            EXPECT_EQ(olderError, QAbstractSocket::RemoteHostClosedError);
            EXPECT_EQ(server.clientCount(), 1);
        } else {
            EXPECT_EQ(server.clientCount(), 2);
            EXPECT_GE(older.waitForState(CTRL_STOP, int(older.got.size())), 0);
            EXPECT_EQ(older.socket.state(), QAbstractSocket::ConnectedState);
        }
        // The newer connection is served either way.
        EXPECT_GE(newer.waitForState(CTRL_STOP, int(newer.got.size())), 0);
    }
}

TEST(SimEndToEnd, ProgramPrintsTheChosenPortAndServes) {
    const QString program = QCoreApplication::applicationDirPath() + "/mountrix_sim";
    if (!QFile::exists(program))
        GTEST_SKIP() << "mountrix_sim is not built";
    QProcess process;
    process.start(program, {"--port", "0", "--host", "127.0.0.1", "--rate", "20"});
    ASSERT_TRUE(process.waitForStarted(WAIT_MS));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Output may arrive in pieces. Waiting for the line feed makes sure the port number is
            // not read with digits missing.
            out += process.readAllStandardOutput();
            return out.contains('\n');
        },
        WAIT_MS));
    const QRegularExpressionMatch match =
        QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(out));
    ASSERT_TRUE(match.hasMatch()) << out.constData();
    const quint16 port = quint16(match.captured(1).toUInt());
    // The program has to print the port it was given by the system, not the 0 it was asked for.
    EXPECT_NE(port, 0);
    {
        TScriptedConsole console(port);
        ASSERT_TRUE(console.connected());
        EXPECT_GE(console.waitForState(CTRL_STOP), 0);
    }
    // Ends the program the hard way, so its exit status is not checked. The wait lets it finish
    // before the QProcess is destroyed.
    process.kill();
    process.waitForFinished(WAIT_MS);
}

TEST(SimEndToEnd, ProgramSavesItsParameterFileAndEndsOnSigterm) {
    const QString program = QCoreApplication::applicationDirPath() + "/mountrix_sim";
    if (!QFile::exists(program))
        GTEST_SKIP() << "mountrix_sim is not built";
    const QString file = mrtest::freshDir("sim_term") + "/sim.ini";
    QProcess process;
    process.start(program, {"--port", "0", "--host", "127.0.0.1", "--param-file", file});
    ASSERT_TRUE(process.waitForStarted(WAIT_MS));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits until the program says it is listening, so the signal reaches a running server
            // and not one still starting.
            out += process.readAllStandardOutput();
            return out.contains("listening");
        },
        WAIT_MS));
    EXPECT_FALSE(QFile::exists(file)); // nothing edited yet, nothing saved yet
    process.terminate();               // SIGTERM
    ASSERT_TRUE(process.waitForFinished(WAIT_MS));
    // A process that SIGTERM kills outright is reported as CrashExit, so a normal exit with code 0
    // shows the program handled the signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(mrtest::readFile(file).contains("[Mount]"));
}
