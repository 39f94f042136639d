// The discovery scan's probe sequence, from address lists given by the test (no network is
// probed here: the scan only produces address texts).
#include "links/adapter_info.h"
#include "links/scan.h"

#include <QHostAddress>
#include <gtest/gtest.h>

#include <vector>

using ipconnect::TTCP_Scan;

namespace {

struct Drained {
    long probes = 0; // results of Next that were a probe address
    QString last;    // the last of them
};

// Calls Next until the scan is exhausted. Stops after `limit` calls so that a scan that never
// ends fails instead of hanging.
Drained drain(TTCP_Scan &scan, long limit) {
    Drained d;
    for (long i = 0; i < limit && scan.CNT1 >= 0; ++i) {
        const QString p = scan.Next();
        if (!p.isEmpty()) {
            ++d.probes;
            d.last = p;
        }
    }
    return d;
}

} // namespace

TEST(Scan, ClassCNetworkFirstProbesAndHostStep) {
    TTCP_Scan scan;
    EXPECT_EQ(scan.Start({"127.0.0.1,255.0.0.0", "192.168.1.37,255.255.255.0"}),
              "192.168.1.255:10000");
    for (int port = 10001; port <= 10010; ++port)
        EXPECT_EQ(scan.Next(), QString("192.168.1.255:%1").arg(port));
    EXPECT_EQ(scan.Next(), "") << "one tick without a probe to step to the next host";
    EXPECT_EQ(scan.Next(), "192.168.1.254:10000");
    EXPECT_EQ(scan.Next(), "192.168.1.254:10001");
}

TEST(Scan, ControllerOnDot20Port10003IsReachedAfter235HostsAnd4Probes) {
    TTCP_Scan scan;
    QString probe = scan.Start({"192.168.1.37,255.255.255.0"});
    long probes = 1, idle = 0;
    while (probe != "192.168.1.20:10003" && probes < 10000) {
        probe = scan.Next();
        if (probe.isEmpty())
            ++idle;
        else
            ++probes;
    }
    EXPECT_EQ(probes, 235 * 11 + 4);
    EXPECT_EQ(idle, 235);
}

TEST(Scan, WholeClassBNetworkFromBroadcastDownToNetworkAddress) {
    TTCP_Scan scan;
    EXPECT_EQ(scan.Start({"10.1.2.3,255.255.0.0"}), "10.1.255.255:10000");
    const Drained rest = drain(scan, 2000000);
    EXPECT_EQ(rest.last, "10.1.0.0:10010");
    EXPECT_EQ(rest.probes + 1, 65536L * 11);
    EXPECT_EQ(scan.Next(), "") << "an exhausted scan stays exhausted";
}

TEST(Scan, ClassCNetworkGives2816Probes) {
    TTCP_Scan scan;
    scan.Start({"192.168.1.37,255.255.255.0"});
    const Drained rest = drain(scan, 100000);
    EXPECT_EQ(rest.probes + 1, 2816);
    EXPECT_EQ(rest.last, "192.168.1.0:10010");
}

TEST(Scan, NoQualifyingAddressYieldsNothing) {
    const std::vector<QStringList> lists = {
        {"127.0.0.1,255.0.0.0"},
        {"169.254.10.20,255.255.0.0"},
        {"127.0.0.1,255.0.0.0", "169.254.10.20,255.255.0.0"},
        {},
        {"192.168.1,255.255.255.0", "garbage"},
    };
    for (const QStringList &list : lists) {
        SCOPED_TRACE(list.join(' ').toStdString());
        TTCP_Scan scan;
        EXPECT_EQ(scan.Start(list), "");
        EXPECT_EQ(scan.Next(), "");
        EXPECT_EQ(scan.Next(), "");
    }
    // A new Start without a qualifying address also ends a scan that was running.
    TTCP_Scan scan;
    scan.Start({"192.168.1.37,255.255.255.0"});
    EXPECT_EQ(scan.Start({"127.0.0.1,255.0.0.0"}), "");
    EXPECT_EQ(scan.Next(), "");
}

TEST(Scan, LastQualifyingLineDecides) {
    TTCP_Scan scan;
    EXPECT_EQ(scan.Start({"10.0.0.5,255.0.0.0", "172.20.3.4,255.255.255.0",
                          "192.168.7.9,255.255.255.252", "200.1.1.1,255.255.255.0"}),
              "192.168.7.11:10000");
    EXPECT_EQ(scan.IP4, 8);
    EXPECT_EQ(scan.CNT4, 3);
}

TEST(AdapterInfo, AddressWithoutMaskIsScannedAloneNeverTheWholeSpace) {
    const QString line = uAdapterInfo::ADAPTER_LINE(QHostAddress("10.1.2.3"), QHostAddress());
    EXPECT_EQ(line, "10.1.2.3,255.255.255.255");
    TTCP_Scan scan;
    EXPECT_EQ(scan.Start({line}), "10.1.2.3:10000");
    const Drained d = drain(scan, 100);
    EXPECT_EQ(d.probes, 10); // the other ten ports of the same host, then the scan is over
    EXPECT_EQ(d.last, "10.1.2.3:10010");
}

TEST(AdapterInfo, LinesAreAddressAndMaskInAscendingOrder) {
    // Reads the local interface table only.
    QStringList list;
    ASSERT_TRUE(uAdapterInfo::GET_IP_LIST(list));
    EXPECT_TRUE(list.contains("127.0.0.1,255.0.0.0")) << list.join(' ').toStdString();
    quint32 previous = 0;
    for (const QString &line : list) {
        const QStringList parts = line.split(',');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const QHostAddress ip(parts[0]), mask(parts[1]);
        ASSERT_EQ(ip.protocol(), QAbstractSocket::IPv4Protocol) << line.toStdString();
        ASSERT_EQ(mask.protocol(), QAbstractSocket::IPv4Protocol) << line.toStdString();
        EXPECT_GE(ip.toIPv4Address(), previous);
        previous = ip.toIPv4Address();
    }
}
