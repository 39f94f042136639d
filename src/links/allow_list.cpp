/*
 * Decides by address text whether a server lets a peer in. admits stops at the first entry that
 * matches: one with a "/" goes through inNetwork as a subnet, any other is compared as plain text.
 * strayEntry makes the same split and the same "/" test, then only asks whether the entry can be
 * read.
 */
#include "links/allow_list.h"

#include "frame/params.h"

#include <QHostAddress>

namespace allow_list {

namespace {

// The peer as an address, an IPv4 one mapped into IPv6 taken as IPv4; null when the text is
// no address as a whole.
QHostAddress peerAddress(const QString &peer) {
    // Blanks around the text are turned away here, before setAddress has a say in them.
    if (peer.isEmpty() || peer.trimmed() != peer)
        return {};
    QHostAddress address;
    if (!address.setAddress(peer))
        return {};
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

bool inNetwork(const QString &entry, const QString &peer) {
    const std::pair<QHostAddress, int> network = QHostAddress::parseSubnet(entry.trimmed());
    if (network.second < 0 || network.first.isNull())
        return false;
    const QHostAddress address = peerAddress(peer);
    return !address.isNull() && address.isInSubnet(network);
}

} // namespace

bool admits(const QString &list, const QString &peer) {
    if (peer.isEmpty() || list.isEmpty())
        return false;
    for (const QString &entry : params::SPLIT_VALUES(list, QStringLiteral(";"))) {
        if (entry.contains(QLatin1Char('/')) ? inNetwork(entry, peer) : entry == peer)
            return true;
    }
    return false;
}

QString strayEntry(const QString &list) {
    for (const QString &entry : params::SPLIT_VALUES(list, QStringLiteral(";"))) {
        if (entry.isEmpty())
            continue;
        const bool network = entry.contains(QLatin1Char('/'));
        const std::pair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry.trimmed());
        const bool usable =
            network ? subnet.second >= 0 && !subnet.first.isNull() : !peerAddress(entry).isNull();
        if (!usable)
            return entry;
    }
    return {};
}

bool isAllowList(const QString &parameter) {
    return parameter == QLatin1String("TCP_Clients") || parameter == QLatin1String("LX200_Clients");
}

} // namespace allow_list
