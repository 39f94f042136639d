// A path that stalls under a live link, as WiFi does: the console (mr_link_probe) reaches the
// simulator through the stalling relay on loopback. A go-to given early in the stall is held
// on the path; the console drops the silent connection after 10 s and connects again on a
// path that works, where a newer go-to goes out; then the old path heals and delivers what it
// held. The controller must never act on the older go-to after the newer one.
#include "link_programs.h"
#include "sim_process.h"
#include "stall_proxy.h"
#include "test_env.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace linktest;
using mrtest::StallProxy;

namespace {

constexpr int STALL_MS = 15000;
constexpr int OLDER_GOTO_AFTER_MS = 1500;    // into the stall, while the link still counts as up
constexpr double OLDER_RA = 2 * 15 * 3600.0; // 2 h
constexpr double NEWER_RA = 7 * 15 * 3600.0; // 7 h

// Gives a go-to and returns the console's answer ("SENT", ...).
QString goTo(LocalProgram &console, Transcript &out, double ra) {
    const int from = out.size();
    console.process.write(QStringLiteral("goto %1 72000\n").arg(ra).toLatin1());
    const int answer = out.waitFor(GOTO_ANSWER, 5000, from);
    return answer < 0 ? QStringLiteral("no answer") : out.lines[answer].section(' ', 2);
}

} // namespace

// With the simulator's default, the older connection is dropped when the console connects
// again, and the older go-to, when it arrives, meets a connection that is gone. With
// --keep-connections (several consoles on one host) the same stall makes the simulator act on
// the older go-to last: the hazard that the default exists for, shown by the same fixture.
TEST(StalledPath, AGoToHeldOnAStalledPathIsNeverActedOnAfterTheNewerOne) {
    const struct {
        const char *name;
        bool keep;
    } cases[] = {{"default", false}, {"keep-connections", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList options{"--verbose"};
        if (c.keep)
            options << "--keep-connections";
        mrtest::TSimProcess sim(mrtest::freshDir("stall-sim") + "/sim.ini", options);
        ASSERT_NE(sim.port, 0);
        Transcript simLog(sim.process, QProcess::StandardError);
        StallProxy path(QHostAddress(QHostAddress::LocalHost), sim.port);
        ASSERT_TRUE(path.listen());
        LocalProgram console("mr_link_probe",
                             {"session", "127.0.0.1", QString::number(path.port())});
        Transcript out(console.process, QProcess::StandardOutput);
        const int live = out.waitFor(LINK_CONNECTED, 10000);
        ASSERT_GE(live, 0) << out.tail().toStdString();
        ASSERT_GE(out.waitFor(POSITION, 5000, live), 0) << out.tail().toStdString();

        path.stall();
        const qint64 stalled = nowMs();
        QTest::qWait(OLDER_GOTO_AFTER_MS);
        EXPECT_EQ(goTo(console, out, OLDER_RA), "SENT");
        // Dropped after 10 s of silence, then connected again over a new relayed connection.
        const int again = out.waitFor(LINK_CONNECTED, STALL_MS - OLDER_GOTO_AFTER_MS, live + 1);
        ASSERT_GE(again, 0) << out.tail().toStdString();
        ASSERT_GE(path.reports().size(), 2u);
        EXPECT_EQ(path.reports().front().client, StallProxy::End::Reset)
            << "the silent connection is dropped with a reset";
        EXPECT_EQ(goTo(console, out, NEWER_RA), "SENT");
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !goTos(simLog).empty() && goTos(simLog).back().at(NEWER_RA);
        })) << simLog.tail().toStdString();

        QTest::qWait(std::max<qint64>(0, stalled + STALL_MS - nowMs()));
        path.heal();
        QTest::qWait(2000);
        const std::vector<LoggedGoTo> acted = goTos(simLog);
        ASSERT_FALSE(acted.empty());
        const auto newer = std::find_if(acted.begin(), acted.end(),
                                        [](const LoggedGoTo &g) { return g.at(NEWER_RA); });
        const bool olderAfterNewer =
            std::any_of(newer, acted.end(), [](const LoggedGoTo &g) { return g.at(OLDER_RA); });
        std::printf("%s: the simulator acted on %zu go-to(s), the last at %s; the path dropped "
                    "%lld held byte(s)\n",
                    c.name, acted.size(), qPrintable(simLog.lines[acted.back().line]),
                    static_cast<long long>(path.reports().front().dropped));
        if (c.keep) {
            EXPECT_TRUE(olderAfterNewer) << "the fixture no longer shows the hazard";
            continue;
        }
        EXPECT_FALSE(olderAfterNewer) << simLog.tail().toStdString();
        EXPECT_TRUE(acted.back().at(NEWER_RA)) << simLog.tail().toStdString();
    }
}
