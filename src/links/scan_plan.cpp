/*
 * Turns interface addresses into an ordered list of networks, each with the hosts to probe.
 * makePlan sorts the entries, skips those that are not private and has hostsOf fill in the rest.
 * One set of taken hosts is shared by the whole loop, so the sort order decides which network
 * keeps a host that several cover. Addresses are numbers in host byte order, which makes masking
 * and stepping plain arithmetic.
 */
#include "scan_plan.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace scan_plan {

namespace {

struct Range {
    quint32 base;
    int prefixLength;
};

constexpr std::array<Range, 3> PRIVATE_RANGES{{
    {0x0A000000, 8},  // 10.0.0.0/8
    {0xAC100000, 12}, // 172.16.0.0/12
    {0xC0A80000, 16}, // 192.168.0.0/16
}};

quint32 maskOf(int prefixLength) {
    // Shifting a 32-bit value by 32 is undefined in C++, so /0 gets its mask separately.
    return prefixLength <= 0 ? 0 : quint32(0xFFFFFFFFu << (32 - prefixLength));
}

// Number of addresses of a prefix, at most 2^32 - 1 (a /0 is never private anyway).
quint64 sizeOf(int prefixLength) {
    return quint64(1) << (32 - prefixLength);
}

QString rangeText(quint32 base, int prefixLength) {
    return addressText(base) + u'/' + QString::number(prefixLength);
}

// The hosts of `net`'s range, own address first and then outward from it, without the
// network and broadcast addresses of the whole network and without the hosts in `taken`
// (which receives them).
QList<quint32> hostsOf(const Network &net, QSet<quint32> &taken) {
    const quint32 wholeBase = net.own & maskOf(net.wholePrefixLength);
    const quint32 wholeLast = wholeBase + quint32(sizeOf(net.wholePrefixLength) - 1);
    const bool hasEnds = net.wholePrefixLength <= 30;
    const qint64 first = net.base;
    const qint64 last = qint64(net.base) + qint64(sizeOf(net.prefixLength)) - 1;
    QList<quint32> hosts;
    // Candidates are signed 64-bit, so stepping past either end of the range cannot wrap round to
    // a valid address.
    const auto take = [&](qint64 candidate) {
        if (candidate < first || candidate > last)
            return;
        const auto host = quint32(candidate);
        if (hasEnds && (host == wholeBase || host == wholeLast))
            return;
        if (taken.contains(host))
            return;
        taken.insert(host);
        hosts.append(host);
    };
    const qint64 own = net.own;
    const qint64 reach = std::max(own - first, last - own);
    take(own);
    for (qint64 step = 1; step <= reach; ++step) {
        take(own + step);
        take(own - step);
    }
    return hosts;
}

} // namespace

QString addressText(quint32 address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool isPrivateNetwork(quint32 address, int prefixLength) {
    if (prefixLength < 0 || prefixLength > 32)
        return false;
    return std::any_of(PRIVATE_RANGES.begin(), PRIVATE_RANGES.end(), [&](const Range &r) {
        return prefixLength >= r.prefixLength && (address & maskOf(r.prefixLength)) == r.base;
    });
}

QString Network::range() const {
    return rangeText(base, prefixLength);
}

QString Network::wholeRange() const {
    return rangeText(own & maskOf(wholePrefixLength), wholePrefixLength);
}

QString Network::label(const QString &limitedText) const {
    if (limited())
        return limitedText.arg(range(), interfaceName, wholeRange());
    return QStringLiteral("%1 (%2)").arg(range(), interfaceName);
}

int Plan::hostCount() const {
    int count = 0;
    for (const Network &net : networks)
        count += int(net.hosts.size());
    return count;
}

bool Plan::limited() const {
    return std::any_of(networks.begin(), networks.end(),
                       [](const Network &net) { return net.limited(); });
}

QString Plan::description(const QString &limitedText) const {
    QStringList labels;
    for (const Network &net : networks)
        labels.append(net.label(limitedText));
    return labels.join(QStringLiteral(", "));
}

Plan makePlan(const QList<platform::InterfaceAddress> &interfaces) {
    QList<platform::InterfaceAddress> ordered = interfaces;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        if (a.defaultRoute != b.defaultRoute)
            return a.defaultRoute;
        if (a.name != b.name)
            return a.name < b.name;
        return a.address < b.address;
    });
    Plan plan;
    QSet<quint32> taken;
    for (const platform::InterfaceAddress &entry : ordered) {
        if (!isPrivateNetwork(entry.address, entry.prefixLength))
            continue;
        Network net;
        net.interfaceName = entry.name;
        net.own = entry.address;
        net.wholePrefixLength = entry.prefixLength;
        net.prefixLength =
            entry.prefixLength < WIDEST_WHOLE_PREFIX ? LIMITED_PREFIX : entry.prefixLength;
        net.base = entry.address & maskOf(net.prefixLength);
        net.hosts = hostsOf(net, taken);
        // A second interface on an already covered subnet has no hosts left and does not appear in
        // the plan.
        if (!net.hosts.isEmpty())
            plan.networks.append(std::move(net));
    }
    return plan;
}

Plan machinePlan() {
    return makePlan(platform::interfaceAddresses());
}

} // namespace scan_plan
