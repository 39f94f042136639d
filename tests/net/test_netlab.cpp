// The laboratory on its own: a link between two namespaces carries connections at the round
// trip its delay makes, takes a new shape while running (a loss of 100 % cuts it), and leaves
// nothing behind: no namespace, no switch or filter, no socket folder.
#include "link_programs.h"
#include "netlab.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using linktest::binDir;
using linktest::Transcript;
using mrtest::NetLab;

namespace {

// The connection times that mr_link_probe printed, in ms.
std::vector<double> connectTimes(const QByteArray &output) {
    static const QRegularExpression line(QStringLiteral("^\\d+ connect ([0-9.]+)$"),
                                         QRegularExpression::MultilineOption);
    std::vector<double> times;
    for (auto it = line.globalMatch(QString::fromUtf8(output)); it.hasNext();)
        times.push_back(it.next().captured(1).toDouble());
    return times;
}

// The command lines of every process on the machine.
QByteArray commandLines() {
    QByteArray all;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs))
        if (pid.toInt() > 0)
            all += mrtest::readFile("/proc/" + pid + "/cmdline") + '\n';
    return all;
}

} // namespace

TEST(NetLab, ALinkCarriesConnectionsAtItsRoundTripTakesNewShapesAndLeavesNothing) {
    QString why;
    if (!NetLab::available(&why))
        GTEST_SKIP() << why.toStdString();
    QStringList made;
    QString folder;
    {
        NetLab lab;
        folder = lab.folder();
        const QString console = lab.addNamespace("console");
        const QString controller = lab.addNamespace("ctrl");
        ASSERT_FALSE(console.isEmpty() || controller.isEmpty()) << lab.error().toStdString();
        made << console << controller;
        const mrtest::Link link = lab.link({console, controller, {}, {}, {25, 0, 0}});
        ASSERT_TRUE(link.ok()) << lab.error().toStdString();

        QProcess *sim = lab.start(controller, binDir() + "/mountrix_sim",
                                  {"--host", link.addressB, "--port", "10000"});
        ASSERT_TRUE(sim);
        Transcript simOut(*sim, QProcess::StandardOutput);
        ASSERT_GE(simOut.waitFor(QRegularExpression("listening on"), NetLab::WAIT_MS), 0);

        // One round trip per connection: twice the one-way delay, plus little for the rest.
        for (const int delayMs : {25, 150}) {
            SCOPED_TRACE(delayMs);
            ASSERT_TRUE(lab.setShape(link, {delayMs, 0, 0})) << lab.error().toStdString();
            QByteArray output;
            ASSERT_EQ(lab.run(console, binDir() + "/mr_link_probe",
                              {"connect", link.addressB, "10000", "5"}, &output),
                      0)
                << output.constData();
            std::vector<double> times = connectTimes(output);
            ASSERT_EQ(times.size(), 5u) << output.constData();
            // Never under the round trip (but for the half millisecond by which the delaying
            // queue's timer and the probe's clock may differ: 49.92 ms was seen for 2 x 25);
            // the median over it by less than an address resolution over the link (another
            // round trip) would add.
            std::sort(times.begin(), times.end());
            EXPECT_GE(times.front(), 2 * delayMs - 0.5);
            EXPECT_LT(times[2], 2 * delayMs + std::max(20, delayMs / 2));
            QStringList took;
            for (const double ms : times)
                took << QString::number(ms, 'f', 1);
            std::printf("one-way %d ms: connections took %s ms\n", delayMs,
                        qPrintable(took.join(", ")));
        }

        // All lost: an attempt gets no answer at all.
        ASSERT_TRUE(lab.setShape(link, {25, 0, 100}));
        QByteArray output;
        EXPECT_EQ(lab.run(console, "timeout",
                          {"1", "bash", "-c", "exec 3<>/dev/tcp/" + link.addressB + "/10000"},
                          &output),
                  124)
            << output.constData();
        ASSERT_TRUE(lab.tcpCounters(console).count("ActiveOpens"));
        EXPECT_GE(lab.tcpCounters(console)["ActiveOpens"], 11);
    }
    QByteArray list;
    NetLab lister;
    ASSERT_EQ(lister.run(QString(), "ip", {"netns", "list"}, &list), 0);
    for (const QString &ns : made)
        EXPECT_FALSE(list.contains(ns.toUtf8())) << ns.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(commandLines().contains(folder.toUtf8())) << "a switch or filter runs on";
}
