// The console's link over a real delayed network: the console's session (mr_link_probe) and
// the console program in one network namespace, the simulator in another, joined by a link
// that delays every packet. A connection attempt takes a round trip of twice the delay there,
// where loopback answers within microseconds: the session must connect, stay live without
// flapping, deliver a go-to once, carry the script transfer, and find a restarted controller
// again at once.
#include "link_programs.h"
#include "netlab.h"
#include "test_env.h"

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace linktest;
using mrtest::NetLab;

namespace {

// Acceptance bound for a first connection, even at 150 ms each way.
constexpr int CONNECT_MS = 10000;
// The controller's namespace is the test's own: a fixed port meets nobody else's.
const QString PORT = QStringLiteral("10000");
const QRegularExpression LISTENING(QStringLiteral("listening on "));
const QRegularExpression NOT_CONNECTED(QStringLiteral("^\\d+ link NotConnected$"));

class DelayedLink : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!NetLab::available(&why))
            GTEST_SKIP() << why.toStdString();
        for (const char *program : {"mountrix_sim", "mr_link_probe", "mountrix_remote"})
            ASSERT_TRUE(QFileInfo(binDir() + "/" + program).isExecutable()) << program;
    }

    // A namespace for the console and one for the controller, joined by the delay.
    void makeLink(int delayMs) {
        console = lab.addNamespace("console");
        controller = lab.addNamespace("ctrl");
        ASSERT_FALSE(console.isEmpty() || controller.isEmpty()) << lab.error().toStdString();
        link = lab.link({console, controller, {}, {}, {delayMs, 0, 0}});
        ASSERT_TRUE(link.ok()) << lab.error().toStdString();
    }

    // The simulator on the controller's end of the link, listening; its log in simLog.
    void startSim() {
        simLog.reset();
        simOut.reset();
        sim = lab.start(controller, binDir() + "/mountrix_sim",
                        {"--host", link.addressB, "--port", PORT, "--verbose"});
        ASSERT_TRUE(sim) << lab.error().toStdString();
        simOut = std::make_unique<Transcript>(*sim, QProcess::StandardOutput);
        simLog = std::make_unique<Transcript>(*sim, QProcess::StandardError);
        ASSERT_GE(simOut->waitFor(LISTENING, NetLab::WAIT_MS), 0) << simLog->tail().toStdString();
    }

    // The console's session for the simulator, from the console's end.
    void startConsole() {
        baseline = {lab.tcpCounters(console)["ActiveOpens"], lab.tcpCounters(controller)["OutSegs"],
                    lab.tcpCounters(controller)["PassiveOpens"]};
        probe = lab.start(console, binDir() + "/mr_link_probe", {"session", link.addressB, PORT});
        ASSERT_TRUE(probe) << lab.error().toStdString();
        out = std::make_unique<Transcript>(*probe, QProcess::StandardOutput);
    }

    // Waits for the console's first live link; its line, or a failure that says how many
    // connection attempts the console made and how many reached the controller.
    int waitLive(int from = 0) {
        const qint64 since = nowMs();
        const int live = out->waitFor(LINK_CONNECTED, CONNECT_MS, from);
        if (live < 0)
            ADD_FAILURE() << "no connection within " << CONNECT_MS / 1000
                          << " s: " << attempts(nowMs() - since).toStdString() << "\n"
                          << out->tail().toStdString();
        return live;
    }

    // The connection attempts since the console started, as the kernels of both namespaces
    // counted them: attempts made (SYNs sent), answered by the controller's kernel (segments
    // it sent: one SYN-ACK per SYN, as nothing else is sent before a connection stands) and
    // completed (handshakes finished).
    QString attempts(qint64 overMs) {
        const qint64 made = lab.tcpCounters(console)["ActiveOpens"] - baseline.made;
        const qint64 answered = lab.tcpCounters(controller)["OutSegs"] - baseline.answered;
        const qint64 completed = lab.tcpCounters(controller)["PassiveOpens"] - baseline.completed;
        RecordProperty("connection_attempts", int(made));
        RecordProperty("attempts_answered", int(answered));
        RecordProperty("attempts_completed", int(completed));
        return QStringLiteral("%1 connection attempt(s) in %2 s (%3 a second), %4 answered by "
                              "the controller, %5 completed")
            .arg(made)
            .arg(double(overMs) / 1000, 0, 'f', 1)
            .arg(double(made) * 1000 / double(std::max<qint64>(overMs, 1)), 0, 'f', 1)
            .arg(answered)
            .arg(completed);
    }

    struct {
        qint64 made = 0, answered = 0, completed = 0;
    } baseline;
    NetLab lab;
    QString console, controller;
    mrtest::Link link;
    QProcess *sim = nullptr;
    QProcess *probe = nullptr;
    std::unique_ptr<Transcript> simOut, simLog, out;
};

struct LiveCase {
    int delayMs;
    int liveSeconds; // how long the link is watched for flapping once it is live
};

void PrintTo(const LiveCase &c, std::ostream *out) {
    *out << c.delayMs << " ms each way, watched " << c.liveSeconds << " s";
}

class ConsoleOverDelay : public DelayedLink, public ::testing::WithParamInterface<LiveCase> {};

} // namespace

// The long watch runs at 150 ms, where a watchdog or a reconnection cycle tuned for loopback
// would trip; 25 ms is watched for a few seconds only, to keep the suite short.
TEST_P(ConsoleOverDelay, ConnectsShowsReportsStaysLiveAndDeliversAGoToOnce) {
    const LiveCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeLink(c.delayMs));
    ASSERT_NO_FATAL_FAILURE(startSim());
    ASSERT_NO_FATAL_FAILURE(startConsole());
    const qint64 started = nowMs();
    const int live = waitLive();
    ASSERT_GE(live, 0);
    const int report = out->waitFor(POSITION, CONNECT_MS, live);
    ASSERT_GE(report, 0) << out->tail().toStdString();
    RecordProperty("first_report_ms", int(out->readAt[report] - started));
    std::printf("one-way %d ms: live after %lld ms, first report after %lld ms; %s\n", c.delayMs,
                static_cast<long long>(out->readAt[live] - started),
                static_cast<long long>(out->readAt[report] - started),
                qPrintable(attempts(out->readAt[live] - started)));

    const double ra = 5 * 15 * 3600.0; // 5 h
    probe->write("goto 270000 72000\n");
    const int answer = out->waitFor(GOTO_ANSWER, CONNECT_MS, report);
    ASSERT_GE(answer, 0) << out->tail().toStdString();
    EXPECT_TRUE(out->lines[answer].endsWith(" goto SENT")) << out->lines[answer].toStdString();
    EXPECT_GE(simLog->waitFor(SIM_GOTO, CONNECT_MS), 0) << simLog->tail().toStdString();

    QTest::qWait(std::max<qint64>(0, out->readAt[live] + c.liveSeconds * 1000 - nowMs()));
    const std::vector<int> changes = out->matching(LINK_ANY, live + 1);
    EXPECT_TRUE(changes.empty()) << "the link changed after it was live: "
                                 << out->lines[changes.empty() ? 0 : changes[0]].toStdString();
    const std::vector<LoggedGoTo> received = goTos(*simLog);
    ASSERT_EQ(received.size(), 1u) << "the go-to reached the controller once";
    EXPECT_TRUE(received[0].at(ra)) << simLog->lines[received[0].line].toStdString();
    const std::vector<int> reports = out->matching(POSITION);
    EXPECT_LT(nowMs() - out->readAt[reports.back()], 1000) << "reports still come";
}

INSTANTIATE_TEST_SUITE_P(OneWay, ConsoleOverDelay,
                         ::testing::Values(LiveCase{25, 5}, LiveCase{150, 60}),
                         [](const ::testing::TestParamInfo<LiveCase> &info) {
                             return std::to_string(info.param.delayMs) + "ms";
                         });

TEST_F(DelayedLink, TheScriptTransferSavesTheControllersSetAt150ms) {
    ASSERT_NO_FATAL_FAILURE(makeLink(150));
    ASSERT_NO_FATAL_FAILURE(startSim());
    const QString home = mrtest::freshDir("script-home");
    const QString file = home + "/set.txt";
    QProcessEnvironment env = mrtest::environmentWithHome(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const qint64 started = nowMs();
    QProcess *script =
        lab.start(console, binDir() + "/mountrix_remote",
                  {"--controller", link.addressB + ":" + PORT, "--save-params", file}, env);
    ASSERT_TRUE(script) << lab.error().toStdString();
    ASSERT_TRUE(script->waitForFinished(90000));
    const QByteArray said = script->readAllStandardOutput() + script->readAllStandardError();
    std::printf("script transfer at 150 ms: exit %d after %lld ms\n", script->exitCode(),
                static_cast<long long>(nowMs() - started));
    EXPECT_EQ(script->exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(script->exitCode(), 0) << said.constData();
    const QByteArray saved = mrtest::readFile(file);
    EXPECT_TRUE(saved.contains("[Mount]") && saved.contains("Slew_Rate = 4")) << saved.constData();
}

TEST_F(DelayedLink, ARestartedSimulatorIsFoundAgainWithinTwoSecondsAt25ms) {
    ASSERT_NO_FATAL_FAILURE(makeLink(25));
    ASSERT_NO_FATAL_FAILURE(startSim());
    ASSERT_NO_FATAL_FAILURE(startConsole());
    const int live = waitLive();
    ASSERT_GE(live, 0);
    ASSERT_GE(out->waitFor(POSITION, CONNECT_MS, live), 0) << out->tail().toStdString();

    sim->kill();
    ASSERT_TRUE(sim->waitForFinished(NetLab::WAIT_MS));
    const int down = out->waitFor(NOT_CONNECTED, CONNECT_MS, live);
    ASSERT_GE(down, 0) << "the end of the connection went unseen\n" << out->tail().toStdString();

    ASSERT_NO_FATAL_FAILURE(startSim()); // the same address and port
    const qint64 listening = simOut->readAt[simOut->waitFor(LISTENING, 0)];
    const int again = out->waitFor(LINK_CONNECTED, CONNECT_MS, down);
    ASSERT_GE(again, 0) << out->tail().toStdString();
    const qint64 tookMs = out->readAt[again] - listening;
    RecordProperty("reconnect_ms", int(tookMs));
    std::printf("restart at 25 ms: connected again %lld ms after the simulator listened\n",
                static_cast<long long>(tookMs));
    EXPECT_LE(tookMs, 2000);
}
