#pragma once
// The controller discovery scan: the sequence of probe addresses "a.b.c.d:port" over the
// machine's private network, every host from the broadcast address down to the network
// address, each on the ports 10000..10010. The periodic cycle asks for one probe per tick.
#include <QString>
#include <QStringList>

namespace ipconnect {

class TTCP_Scan {
public:
    static constexpr int FIRST_PORT = 10000;
    static constexpr int LAST_PORT = 10010;

    // Current offset within the network per octet, counting down.
    int CNT1 = 0, CNT2 = 0, CNT3 = 0, CNT4 = 0;
    // Octets of the network mask.
    int MK1 = 0, MK2 = 0, MK3 = 0, MK4 = 0;
    // Octets of the network address (address AND mask).
    int IP1 = 0, IP2 = 0, IP3 = 0, IP4 = 0;
    // Next port to probe.
    int PRT = 0;

    // Prepares a scan from the machine's addresses (uAdapterInfo::GET_IP_LIST) and returns the
    // first probe address.
    QString Start();
    // The same from a given list of "address,mask" lines in ascending order. The last line
    // whose address begins with "10.", "172." or "192." decides. Without such a line there is
    // nothing to probe: the result is empty and Next yields nothing.
    QString Start(const QStringList &LIST);

    // The next probe address, or an empty string when this call only moved to the next host or
    // the scan is exhausted.
    QString Next();

private:
    QString PROBE() const;
};

} // namespace ipconnect
