#pragma once
// Search plans of loopback hosts for the controller discovery's tests: every 127.0.0.x address
// reaches this machine's loopback interface, so nothing leaves it.
#include "links/scan_plan.h"

inline quint32 loopbackHost(int last) {
    return 0x7F000000u | quint32(last);
}

// A plan of the hosts 127.0.0.first .. 127.0.0.last, in that order; the machine's own address
// on it is 127.0.0.own.
inline scan_plan::Plan loopbackPlan(int first, int last, int own = 0) {
    scan_plan::Network net;
    net.interfaceName = QStringLiteral("lo");
    net.base = loopbackHost(0);
    net.own = loopbackHost(own);
    net.prefixLength = net.wholePrefixLength = 24;
    for (int host = first; host <= last; ++host)
        net.hosts.append(loopbackHost(host));
    return scan_plan::Plan{{net}};
}
