// The discovery's search plan from interface tables given by the test: which networks count as
// private, their order, the limit on wide networks and the hosts of each. No socket is opened.
#include "links/scan_plan.h"
#include "qstring_print.h"

#include <QHostAddress>
#include <gtest/gtest.h>

#include <string>

using platform::InterfaceAddress;
using scan_plan::makePlan;
using scan_plan::Plan;

namespace {

quint32 ip(const char *text) {
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

InterfaceAddress iface(const char *name, const char *address, int prefix, bool route = false) {
    return {QString::fromLatin1(name), ip(address), prefix, route};
}

// One interface address and what the plan makes of it: the range searched (empty: none) and
// its number of hosts.
struct Single {
    const char *address;
    int prefix;
    const char *range;
    int hosts;
};

void expectPlan(const Single &c, bool limited) {
    const Plan plan = makePlan({iface("eth0", c.address, c.prefix)});
    const std::string what = std::string(c.address) + "/" + std::to_string(c.prefix);
    EXPECT_EQ(scan_plan::isPrivateNetwork(ip(c.address), c.prefix), c.hosts > 0) << what;
    if (c.hosts == 0) {
        EXPECT_TRUE(plan.networks.isEmpty()) << what;
        return;
    }
    ASSERT_EQ(plan.networks.size(), 1) << what;
    EXPECT_EQ(plan.networks[0].range(), c.range) << what;
    EXPECT_EQ(plan.limited(), limited) << what;
    const QList<quint32> &hosts = plan.networks[0].hosts;
    EXPECT_EQ(hosts.size(), c.hosts) << what;
    EXPECT_EQ(hosts.value(0), ip(c.address)) << "the own address is kept, and comes first";
}

} // namespace

TEST(ScanPlan, OnlyNetworksWhollyInsideAPrivateRangeCount) {
    const Single cases[] = {
        {"10.1.2.3", 24, "10.1.2.0/24", 254},
        {"10.1.2.3", 7, "", 0}, // 10.0.0.0/7 reaches into 11/8
        {"172.16.0.5", 24, "172.16.0.0/24", 254},
        {"172.31.255.10", 24, "172.31.255.0/24", 254},
        {"172.16.0.5", 11, "", 0}, // 172.0.0.0/11 is mostly public
        {"172.15.255.10", 24, "", 0},
        {"172.32.0.10", 24, "", 0},
        {"192.168.1.5", 24, "192.168.1.0/24", 254},
        {"192.168.1.5", 15, "", 0},
        {"192.169.1.5", 24, "", 0},
        {"192.0.2.10", 24, "", 0}, // documentation range
        {"169.254.3.4", 16, "", 0},
        {"127.0.0.1", 8, "", 0},
        {"8.8.4.4", 24, "", 0},
        {"11.0.0.1", 24, "", 0},
    };
    for (const Single &c : cases)
        expectPlan(c, false);
}

TEST(ScanPlan, DefaultRouteFirstThenByNameAndEveryPrivateInterfaceCounts) {
    // The VPN's address sorts after the LAN's and its name before: the default route decides.
    const Plan plan = makePlan({
        iface("tun0", "192.168.200.6", 24),
        iface("wlan0", "192.168.1.37", 24, true),
        iface("doc0", "192.0.2.10", 24),
        iface("eth1", "10.8.0.2", 24),
    });
    EXPECT_EQ(plan.description(),
              "192.168.1.0/24 (wlan0), 10.8.0.0/24 (eth1), 192.168.200.0/24 (tun0)");
    EXPECT_EQ(plan.hostCount(), 3 * 254);
    EXPECT_FALSE(plan.limited());

    const Plan noRoute = makePlan({iface("wlan0", "192.168.1.37", 24),
                                   iface("eth1", "10.8.0.2", 24), iface("eth0", "10.9.0.2", 24)});
    EXPECT_EQ(noRoute.description(), "10.9.0.0/24 (eth0), 10.8.0.0/24 (eth1), "
                                     "192.168.1.0/24 (wlan0)");
    EXPECT_TRUE(makePlan({iface("doc0", "192.0.2.10", 24)}).description().isEmpty());
}

TEST(ScanPlan, WideNetworksAreLimitedToTheSlash24AroundTheOwnAddress) {
    const Single cases[] = {
        {"10.1.7.9", 16, "10.1.7.0/24", 256},     // .0 and .255 are hosts of the /16
        {"10.1.0.9", 16, "10.1.0.0/24", 255},     // but not the /16's network address
        {"10.1.255.9", 16, "10.1.255.0/24", 255}, // nor its broadcast address
        {"172.20.3.7", 12, "172.20.3.0/24", 256},    {"10.200.3.4", 8, "10.200.3.0/24", 256},
        {"192.168.5.77", 21, "192.168.5.0/24", 256}, // the first prefix wider than /22
    };
    for (const Single &c : cases)
        expectPlan(c, true);
    const Plan plan = makePlan({iface("eth1", "10.1.7.9", 16)});
    EXPECT_EQ(plan.description(),
              "10.1.7.0/24 (eth1, the part of 10.1.0.0/16 around this machine)");
    EXPECT_EQ(plan.description("%3 -> %1 @%2"), "10.1.0.0/16 -> 10.1.7.0/24 @eth1");
}

TEST(ScanPlan, SmallerNetworksAreSearchedWholeWithoutNetworkAndBroadcastAddress) {
    const Single cases[] = {
        {"192.168.4.77", 22, "192.168.4.0/22", 1022},
        {"192.168.1.37", 24, "192.168.1.0/24", 254},
        {"10.0.0.6", 30, "10.0.0.4/30", 2},
        {"10.0.0.6", 31, "10.0.0.6/31", 2}, // point to point: both addresses are hosts
        {"10.0.0.6", 32, "10.0.0.6/32", 1}, // the machine alone
    };
    for (const Single &c : cases)
        expectPlan(c, false);
    const QList<quint32> whole = makePlan({iface("eth0", "192.168.4.77", 22)}).networks[0].hosts;
    EXPECT_FALSE(whole.contains(ip("192.168.4.0")));
    EXPECT_FALSE(whole.contains(ip("192.168.7.255")));
    EXPECT_TRUE(whole.contains(ip("192.168.5.255")));
    EXPECT_TRUE(whole.contains(ip("192.168.7.254")));
}

TEST(ScanPlan, HostsGoOutwardFromTheOwnAddressEachOnce) {
    const QList<quint32> hosts = makePlan({iface("eth0", "192.168.1.3", 24)}).networks[0].hosts;
    const QList<quint32> start{ip("192.168.1.3"), ip("192.168.1.4"), ip("192.168.1.2"),
                               ip("192.168.1.5"), ip("192.168.1.1"), ip("192.168.1.6"),
                               ip("192.168.1.7")};
    EXPECT_EQ(hosts.mid(0, start.size()), start);
    EXPECT_EQ(hosts.last(), ip("192.168.1.254"));
    EXPECT_EQ(QSet<quint32>(hosts.begin(), hosts.end()).size(), 254);
}

TEST(ScanPlan, AHostTwoNetworksShareIsSearchedOnce) {
    // A second address in the same /24, and a /25 inside the part of a /16 already searched.
    const Plan plan = makePlan({iface("eth0", "192.168.1.5", 24, true),
                                iface("eth0", "192.168.1.6", 24), iface("eth1", "10.1.7.9", 16),
                                iface("tun0", "10.1.7.130", 25), iface("tun1", "10.1.8.1", 23)});
    EXPECT_EQ(plan.description(), "192.168.1.0/24 (eth0), "
                                  "10.1.7.0/24 (eth1, the part of 10.1.0.0/16 around this "
                                  "machine), 10.1.8.0/23 (tun1)");
    EXPECT_EQ(plan.hostCount(), 254 + 256 + 510);
}
