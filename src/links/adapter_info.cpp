/*
 * Walks the local network interfaces and pairs each IPv4 address as a number with its finished
 * text line, so that the rows can be sorted by number before the text alone is handed out.
 */
#include "adapter_info.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>
#include <utility>
#include <vector>

namespace uAdapterInfo {

QString ADAPTER_LINE(const QHostAddress &IP, const QHostAddress &MASK) {
    const QHostAddress mask =
        MASK.protocol() == QAbstractSocket::IPv4Protocol ? MASK : QHostAddress(quint32(0xFFFFFFFF));
    return IP.toString() + u',' + mask.toString();
}

bool GET_IP_LIST(QStringList &LIST) {
    LIST.clear();
    std::vector<std::pair<quint32, QString>> rows;
    // Reads the local interface table only; nothing is sent.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            bool ok = false;
            const quint32 value = ip.toIPv4Address(&ok);
            if (!ok)
                continue;
            rows.emplace_back(value, ADAPTER_LINE(ip, entry.netmask()));
        }
    }
    // Only an empty interface list counts as failure; interfaces without an IPv4 address give true
    // and an empty LIST.
    if (interfaces.isEmpty())
        return false;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &row : rows)
        LIST.append(std::move(row.second));
    return true;
}

} // namespace uAdapterInfo
