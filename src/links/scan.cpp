/*
 * Turns address and mask lines into a countdown over one network, handing out at most one probe
 * text per call. Start fills the shared octets, counters and port and must run before Next, which
 * steps them like an odometer running backwards: the port innermost, then the fourth octet through
 * to the first. CNT1 below zero marks the end.
 */
#include "scan.h"

#include "links/adapter_info.h"

#include <array>

namespace ipconnect {

namespace {

// The four octets of a dotted IPv4 text; false when it is not one.
bool OCTETS(const QString &text, std::array<int, 4> &out) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        // An empty piece, as in 10..0.1, fails the conversion; out may then be partly filled and
        // must not be used.
        if (!ok || v < 0 || v > 255)
            return false;
        out[i] = v;
    }
    return true;
}

} // namespace

QString TTCP_Scan::Start() {
    QStringList list;
    uAdapterInfo::GET_IP_LIST(list);
    return Start(list);
}

QString TTCP_Scan::Start(const QStringList &LIST) {
    bool found = false;
    for (const QString &line : LIST) {
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        const QString address = line.left(comma).trimmed();
        if (!address.startsWith(QLatin1String("10.")) &&
            !address.startsWith(QLatin1String("172.")) &&
            !address.startsWith(QLatin1String("192.")))
            continue;
        std::array<int, 4> ip{}, mask{};
        if (!OCTETS(address, ip) || !OCTETS(line.mid(comma + 1), mask))
            continue;
        found = true;
        MK1 = mask[0];
        MK2 = mask[1];
        MK3 = mask[2];
        MK4 = mask[3];
        IP1 = ip[0] & MK1;
        IP2 = ip[1] & MK2;
        IP3 = ip[2] & MK3;
        IP4 = ip[3] & MK4;
        CNT1 = 255 - MK1;
        CNT2 = 255 - MK2;
        CNT3 = 255 - MK3;
        CNT4 = 255 - MK4;
        PRT = FIRST_PORT;
    }
    if (!found) {
        // Nothing qualifies: an exhausted scan rather than probes of 0.0.0.0 or of an old
        // network.
        CNT1 = -1;
        return QString();
    }
    const QString probe = PROBE();
    ++PRT;
    return probe;
}

QString TTCP_Scan::Next() {
    if (CNT1 < 0)
        return QString();
    if (CNT2 < 0) {
        --CNT1;
        CNT2 = 255 - MK2;
        return QString();
    }
    if (CNT3 < 0) {
        --CNT2;
        CNT3 = 255 - MK3;
        return QString();
    }
    // Borrows from the third octet. The port was already reset when CNT4 was lowered, so the next
    // call can probe at once unless CNT3 has run out too.
    if (CNT4 < 0) {
        --CNT3;
        CNT4 = 255 - MK4;
        return QString();
    }
    if (PRT > LAST_PORT) {
        --CNT4;
        PRT = FIRST_PORT;
        return QString();
    }
    const QString probe = PROBE();
    ++PRT;
    return probe;
}

QString TTCP_Scan::PROBE() const {
    return QStringLiteral("%1.%2.%3.%4:%5")
        .arg(IP1 + CNT1)
        .arg(IP2 + CNT2)
        .arg(IP3 + CNT3)
        .arg(IP4 + CNT4)
        .arg(PRT);
}

} // namespace ipconnect
