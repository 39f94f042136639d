// The controller discovery on networks the test builds in namespaces of its own: the console's
// namespace holds a LAN (a /24 to the controller's namespace over a link that delays every
// packet 3 ms each way, the default route's), a VPN-like /24 whose addresses sort after the
// LAN's, a /16 and a documentation network (192.0.2.0/24) with a simulator listening on it as
// bait; the last three are plain links. The finder runs in the console's namespace
// (netns_find), on its interfaces as the platform layer reads them. Skipped where namespaces
// cannot be made.
#include "link_programs.h"
#include "netlab.h"
#include "qstring_print.h"

#include <QMap>
#include <gtest/gtest.h>

#include <cstdio>

using linktest::binDir;
using mrtest::NetLab;

namespace {

const QString CONTROLLER = QStringLiteral("10.201.5.200");
const QString BAIT = QStringLiteral("192.0.2.20");
const QString CONTROLLER_PORT = QStringLiteral("10003");
const QString INTERFACES = QStringLiteral("lan0,vpn0,wide0,doc0");
const QString SEARCHED =
    QStringLiteral("10.201.5.0/24 (lan0), 10.201.9.0/24 (vpn0), "
                   "172.20.3.0/24 (wide0, the part of 172.20.0.0/16 around this machine)");
constexpr int SEARCHED_HOSTS = 254 + 254 + 256;
// The finder's own deadline, and how long the test waits for it to say so.
constexpr int FIND_MS = 15000;
constexpr int FIND_WAIT_MS = 30000;

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        if (QString why; !NetLab::available(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(build()) << lab.error().toStdString();
        ASSERT_TRUE(simulator(doc, BAIT)) << errorText.toStdString();
    }

    bool build() {
        console = lab.addNamespace("console");
        controller = lab.addNamespace("ctrl");
        const QString vpn = lab.addNamespace("vpn");
        const QString wide = lab.addNamespace("wide");
        doc = lab.addNamespace("doc");
        if (QStringList{console, controller, vpn, wide, doc}.contains(QString()))
            return false;
        return lab.link({.a = console,
                         .b = controller,
                         .addressA = "10.201.5.10/24",
                         .addressB = CONTROLLER + "/24",
                         .shape = {.delayMs = 3},
                         .deviceA = "lan0",
                         .deviceB = "lan1"})
                   .ok() &&
               lab.addRoute(console, "default", "10.201.5.1") &&
               plainLink(vpn, "vpn", "10.201.9.10/24", "10.201.9.1/24") &&
               plainLink(wide, "wide", "172.20.3.7/16", "172.20.3.1/16") &&
               plainLink(doc, "doc", "192.0.2.10/24", BAIT + "/24");
    }

    // From the console's interface NAME0 to NAME1 in `peer`.
    bool plainLink(const QString &peer, const QString &name, const QString &consoleAddress,
                   const QString &peerAddress) {
        return lab
            .link({.a = console,
                   .b = peer,
                   .addressA = consoleAddress,
                   .addressB = peerAddress,
                   .deviceA = name + "0",
                   .deviceB = name + "1",
                   .plain = true})
            .ok();
    }

    // The simulator listening on host:CONTROLLER_PORT inside namespace `ns`.
    bool simulator(const QString &ns, const QString &host) {
        QProcess *sim =
            lab.start(ns, binDir() + "/mountrix_sim", {"--host", host, "--port", CONTROLLER_PORT});
        if (!sim) {
            errorText = lab.error();
            return false;
        }
        linktest::Transcript out(*sim, QProcess::StandardOutput);
        if (out.waitFor(QRegularExpression("listening on"), NetLab::WAIT_MS) >= 0)
            return true;
        errorText = "the simulator on " + host +
                    " did not start: " + QString::fromLocal8Bit(sim->readAllStandardError());
        return false;
    }

    // netns_find's output lines by their first word.
    QMap<QString, QString> find(const QString &ports) {
        QByteArray out;
        lab.run(console, binDir() + "/netns_find",
                {"--interfaces", INTERFACES, "--ports", ports, "--deadline-ms",
                 QString::number(FIND_MS)},
                &out, FIND_WAIT_MS);
        std::printf("%s", out.constData());
        QMap<QString, QString> lines;
        for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts))
            lines.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
        return lines;
    }

    // What the bait's end of the documentation network has received; -1 when unreadable.
    qint64 baitPackets() {
        const std::map<QString, qint64> counters = lab.interfaceCounters(doc, "doc1");
        const auto received = counters.find("rx_packets");
        return received != counters.end() ? received->second : -1;
    }

    NetLab lab;
    QString console, controller, doc;
    QString errorText; // why simulator() failed
};

} // namespace

TEST_F(Discovery, FindsTheControllerOnTheDelayedLanAndLeavesTheDocumentationNetworkAlone) {
    ASSERT_TRUE(simulator(controller, CONTROLLER)) << errorText.toStdString();
    // At least the set-up's connection attempt over the link: the counter is the bait's.
    const qint64 before = baitPackets();
    ASSERT_GT(before, 0) << lab.error().toStdString();

    const QMap<QString, QString> result = find("10000-10010");
    EXPECT_TRUE(result.value("interfaces").contains("lan0/24*")) << "the default route's";
    EXPECT_EQ(result.value("plan"), SEARCHED);
    EXPECT_EQ(result.value("found"), CONTROLLER + " " + CONTROLLER_PORT)
        << "within 15 s; " << result.value("deadline").toStdString();
    EXPECT_EQ(baitPackets(), before) << "nothing was sent into 192.0.2.0/24";
}

TEST_F(Discovery, NothingAnsweringEndsWithAWordNamingWhatWasSearched) {
    const qint64 before = baitPackets();
    ASSERT_GT(before, 0) << lab.error().toStdString();

    // The controller's port alone, with nothing listening on it outside the bait network.
    const QMap<QString, QString> result = find(CONTROLLER_PORT);
    EXPECT_EQ(result.value("hosts"), QString::number(SEARCHED_HOSTS));
    EXPECT_EQ(result.value("nothing"), "No controller found in " + SEARCHED);
    EXPECT_TRUE(result.value("after").endsWith(QStringLiteral("%1 of %1").arg(SEARCHED_HOSTS)))
        << result.value("after").toStdString();
    EXPECT_EQ(baitPackets(), before) << "nothing was sent into 192.0.2.0/24";
}
