/*
 * Lists the machine's IPv4 addresses, marks those on the default route's interface, and reads the
 * descriptor limit. The listing fetches the routing table as text, has the parser pick one
 * interface name from it, and compares that name with each interface Qt reports. The parser works
 * on its argument alone, and an empty table simply leaves every address unmarked.
 */
#include "platform.h"

#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>

#include <limits>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace platform {

namespace {

// The routing table of the calling thread's network namespace: /proc/net follows the
// process's first thread, which may sit in another namespace than a thread that moved.
QByteArray routeTable() {
#if defined(Q_OS_LINUX)
    for (const char *path : {"/proc/thread-self/net/route", "/proc/net/route"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
#endif
    return QByteArray();
}

} // namespace

QString defaultRouteInterface(const QByteArray &routeTable) {
    constexpr uint RTF_UP = 0x0001;
    QString best;
    qint64 bestMetric = std::numeric_limits<qint64>::max();
    const QList<QByteArray> lines = routeTable.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 names the columns
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // Mask is field 7, so a shorter line, such as the empty piece after the final newline,
        // must go before the indexing below.
        if (fields.size() < 8)
            continue;
        bool okDest = false, okFlags = false, okMetric = false, okMask = false;
        const uint destination = fields[1].toUInt(&okDest, 16);
        const uint flags = fields[3].toUInt(&okFlags, 16);
        // Unlike the other numbers read here, the metric is decimal: "100" means one hundred, not
        // 256.
        const qint64 metric = fields[6].toLongLong(&okMetric);
        const uint mask = fields[7].toUInt(&okMask, 16);
        if (!okDest || !okFlags || !okMetric || !okMask || destination != 0 || mask != 0 ||
            !(flags & RTF_UP))
            continue;
        // Strictly less, so the earlier line wins a tie: metrics 600, 100, 100 pick the second
        // route.
        if (metric < bestMetric) {
            bestMetric = metric;
            best = QString::fromLocal8Bit(fields[0]);
        }
    }
    return best;
}

QList<InterfaceAddress> interfaceAddresses() {
    const QString defaultInterface = defaultRouteInterface(routeTable());
    QList<InterfaceAddress> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            bool ok = false;
            // Fails for an ordinary IPv6 address, which drops that entry but keeps the interface's
            // IPv4 ones.
            const quint32 address = entry.ip().toIPv4Address(&ok);
            if (!ok)
                continue;
            const int prefix = entry.prefixLength();
            out.append({iface.name(), address, prefix >= 0 && prefix <= 32 ? prefix : 32,
                        !defaultInterface.isEmpty() && iface.name() == defaultInterface});
        }
    }
    return out;
}

int descriptorLimit() {
#if defined(Q_OS_UNIX)
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    // Compared before narrowing: 1024 is returned as it is, while 3000000000 does not fit an int
    // and gives -1.
    return limit.rlim_cur > rlim_t(std::numeric_limits<int>::max()) ? -1 : int(limit.rlim_cur);
#else
    return -1;
#endif
}

} // namespace platform
