// The controller discovery on networks the test builds in namespaces of its own: the console's
// namespace holds a LAN (a /24 to the controller's namespace over a wire that delays every
// frame 3 ms each way), a VPN-like /24 whose addresses sort after the LAN's, a /16 and a
// documentation network (192.0.2.0/24) with a simulator listening on it as bait. The finder
// runs in the console's namespace (netns_find), on its interfaces as the platform layer reads
// them. Skipped where namespaces cannot be made.
#include "net_lab.h"
#include "qstring_print.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QString CONTROLLER = QStringLiteral("10.201.5.200");
const QString BAIT = QStringLiteral("192.0.2.20");
const QString CONTROLLER_PORT = QStringLiteral("10003");
const QString INTERFACES = QStringLiteral("lan0,vpn0,wide0,doc0");
const QString SEARCHED =
    QStringLiteral("10.201.5.0/24 (lan0), 10.201.9.0/24 (vpn0), "
                   "172.20.3.0/24 (wide0, the part of 172.20.0.0/16 around this machine)");
constexpr int SEARCHED_HOSTS = 254 + 254 + 256;

QString program(const char *name) {
    return QCoreApplication::applicationDirPath() + "/" + QString::fromLatin1(name);
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!lab.unavailable().isEmpty())
            GTEST_SKIP() << "no network namespaces here: " << lab.unavailable().toStdString();
        ASSERT_TRUE(build()) << lab.error.toStdString();
        ASSERT_TRUE(simulator("doc", BAIT)) << lab.error.toStdString();
    }

    bool build() {
        return lab.vdeLan("console", "lan0", "controller", "lan1", 3) &&
               lab.address("console", "lan0", "10.201.5.10/24") &&
               lab.address("controller", "lan1", CONTROLLER + "/24") &&
               lab.run({}, {"ip", "-n", lab.ns("console"), "route", "add", "default", "via",
                            "10.201.5.1", "dev", "lan0"}) &&
               lab.veth("console", "vpn0", "vpn", "vpn1") &&
               lab.address("console", "vpn0", "10.201.9.10/24") &&
               lab.address("vpn", "vpn1", "10.201.9.1/24") &&
               lab.veth("console", "wide0", "wide", "wide1") &&
               lab.address("console", "wide0", "172.20.3.7/16") &&
               lab.address("wide", "wide1", "172.20.3.1/16") &&
               lab.veth("console", "doc0", "doc", "doc1") &&
               lab.address("console", "doc0", "192.0.2.10/24") &&
               lab.address("doc", "doc1", BAIT + "/24");
    }

    // The simulator listening on host:CONTROLLER_PORT inside namespace `role`.
    bool simulator(const QString &role, const QString &host) {
        QProcess *sim =
            lab.start(role, {program("mountrix_sim"), "--host", host, "--port", CONTROLLER_PORT});
        QByteArray out;
        const bool listening = QTest::qWaitFor(
            [&] {
                out += sim->readAllStandardOutput();
                return out.contains("listening on");
            },
            10000);
        if (!listening)
            lab.error = "the simulator on " + host +
                        " did not start: " + QString::fromLocal8Bit(sim->readAllStandardError());
        return listening;
    }

    // netns_find's output lines by their first word.
    QMap<QString, QString> find(const QString &ports) {
        QString out;
        lab.run("console",
                {program("netns_find"), "--interfaces", INTERFACES, "--ports", ports,
                 "--deadline-ms", "15000"},
                &out, 30000);
        std::printf("%s", out.toLocal8Bit().constData());
        QMap<QString, QString> lines;
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            lines.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
        return lines;
    }

    qint64 baitPackets() { return lab.receivedPackets("doc", "doc1"); }

    mrtest::NetLab lab;
};

} // namespace

TEST_F(Discovery, FindsTheControllerOnTheDelayedLanAndLeavesTheDocumentationNetworkAlone) {
    ASSERT_TRUE(simulator("controller", CONTROLLER)) << lab.error.toStdString();
    const qint64 before = baitPackets();
    ASSERT_GE(before, 0) << lab.error.toStdString();

    const QMap<QString, QString> result = find("10000-10010");
    EXPECT_TRUE(result.value("interfaces").contains("lan0/24*")) << "the default route's";
    EXPECT_EQ(result.value("plan"), SEARCHED);
    EXPECT_EQ(result.value("found"), CONTROLLER + " " + CONTROLLER_PORT)
        << "within 15 s; " << result.value("deadline").toStdString();
    EXPECT_EQ(baitPackets(), before) << "nothing was sent into 192.0.2.0/24";
}

TEST_F(Discovery, NothingAnsweringEndsWithAWordNamingWhatWasSearched) {
    const qint64 before = baitPackets();
    ASSERT_GE(before, 0) << lab.error.toStdString();

    // The controller's port alone, with nothing listening on it outside the bait network.
    const QMap<QString, QString> result = find(CONTROLLER_PORT);
    EXPECT_EQ(result.value("hosts"), QString::number(SEARCHED_HOSTS));
    EXPECT_EQ(result.value("nothing"), "No controller found in " + SEARCHED);
    EXPECT_TRUE(result.value("after").endsWith(QStringLiteral("%1 of %1").arg(SEARCHED_HOSTS)))
        << result.value("after").toStdString();
    EXPECT_EQ(baitPackets(), before) << "nothing was sent into 192.0.2.0/24";
}
