// The default route's interface read from routing tables in the form of Linux's
// /proc/net/route, given by the test.
#include "frame/platform.h"
#include "qstring_print.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// A row below puts a route on this first line and expects no interface, so the tables that expect
// a name begin with HEADER.
const QByteArray HEADER = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
                          "\tWindow\tIRTT\n";

QByteArray route(const char *iface, const char *destination, const char *flags, int metric,
                 const char *mask) {
    // The QByteArray has to come first: a char added to a bare const char * would move the
    // pointer.
    return QByteArray(iface) + '\t' + destination + "\t0102A8C0\t" + flags + "\t0\t0\t" +
           QByteArray::number(metric) + '\t' + mask + "\t0\t0\t0\n";
}

} // namespace

TEST(RouteTable, DefaultRouteInterface) {
    struct Case {
        const char *what;
        QByteArray table;
        QString expected;
    };
    // A dropped check changes the answer: the lowest metric stands in the middle, the route that
    // is down has metric 0, and the tunnel's route differs from a default one in its mask,
    // 00000080 for 128.0.0.0. No match gives an empty name.
    const Case cases[] = {
        {"one default and a subnet route",
         HEADER + route("eth0", "0001A8C0", "0001", 100, "00FFFFFF") +
             route("eth0", "00000000", "0003", 100, "00000000"),
         "eth0"},
        {"the lowest metric wins, wherever it stands",
         HEADER + route("wlan0", "00000000", "0003", 600, "00000000") +
             route("eth0", "00000000", "0003", 100, "00000000") +
             route("tun0", "00000000", "0003", 900, "00000000"),
         "eth0"},
        {"a route that is not up does not count",
         HEADER + route("eth0", "00000000", "0002", 0, "00000000") +
             route("wlan0", "00000000", "0003", 600, "00000000"),
         "wlan0"},
        {"half of the address space (a VPN's 0.0.0.0/1) is no default route",
         HEADER + route("tun0", "00000000", "0003", 0, "00000080"), ""},
        {"only subnet routes", HEADER + route("eth0", "0001A8C0", "0001", 0, "00FFFFFF"), ""},
        {"the header alone", HEADER, ""},
        {"a default route on the header's line is not read",
         route("eth0", "00000000", "0003", 0, "00000000"), ""},
        {"cut lines and words", HEADER + "eth0\t00000000\t0102A8C0\n" + "eth1 zz 0 3 0 0 x 0\n",
         ""},
        {"nothing", QByteArray(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::defaultRouteInterface(c.table), c.expected) << c.what;
}
