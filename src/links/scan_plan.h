#pragma once
// Which hosts the controller discovery searches, and in which order: a pure function of the
// machine's interface table, without sockets.
//
// Only private networks are searched, judged by address and prefix together: a network counts
// when it lies wholly inside 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16. Loopback, link-local
// (169.254.0.0/16), the documentation ranges (192.0.2.0/24 and the like) and public networks
// never are. Each address of an interface gives one network: the default route's interface
// first, the others after it by interface name and address.
//
// A network wider than /22 (over 1022 hosts, so over 11,000 probes on the controller's eleven
// ports) is searched only in the /24 around the machine's own address; the plan says so. A
// network's hosts never include its network and broadcast addresses (a /31 has neither); the
// machine's own address is kept, as the controller may run on the same machine. The hosts come
// in the order they are probed: the own address, then outward from it (a controller set up
// beside the machine is found early). A host two networks share is searched once, in the first.
#include "frame/platform.h"

#include <QList>
#include <QString>

namespace scan_plan {

// Networks up to this size are searched whole; wider ones in the LIMITED_PREFIX around the
// machine's own address.
constexpr int WIDEST_WHOLE_PREFIX = 22;
constexpr int LIMITED_PREFIX = 24;

// The label of a limited network. %1 the range searched ("10.1.7.0/24"), %2 the interface,
// %3 the whole network ("10.1.0.0/16").
inline const QString LIMITED_TEXT = QStringLiteral("%1 (%2, the part of %3 around this machine)");

// Dotted text of an IPv4 address in host byte order.
QString addressText(quint32 address);

// True when the network of address/prefixLength lies wholly inside a private range.
bool isPrivateNetwork(quint32 address, int prefixLength);

struct Network {
    QString interfaceName;
    quint32 own = 0;            // the machine's address on this network
    quint32 base = 0;           // first address of the range searched
    int prefixLength = 32;      // of the range searched
    int wholePrefixLength = 32; // of the interface's network: wider when limited
    QList<quint32> hosts;       // in the order they are probed

    bool limited() const { return prefixLength != wholePrefixLength; }
    // "192.168.1.0/24": the range searched, and the interface's whole network.
    QString range() const;
    QString wholeRange() const;
    // "192.168.1.0/24 (eth0)", or limitedText filled in for a limited network.
    QString label(const QString &limitedText = LIMITED_TEXT) const;
};

struct Plan {
    QList<Network> networks; // in the order they are searched

    int hostCount() const;
    bool limited() const;
    // What is searched, the labels joined: "192.168.1.0/24 (eth0), 10.8.0.0/24 (tun0)". Empty
    // when there is nothing to search.
    QString description(const QString &limitedText = LIMITED_TEXT) const;
};

// The plan for the given interface addresses (as platform::interfaceAddresses gives them; the
// caller has left out interfaces that are down and loopback interfaces).
Plan makePlan(const QList<platform::InterfaceAddress> &interfaces);

// The plan for this machine's interfaces now.
Plan machinePlan();

} // namespace scan_plan
