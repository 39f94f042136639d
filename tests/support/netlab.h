#pragma once
// A network laboratory for tests: network namespaces of the test's own, joined by links that
// delay packets (and may add jitter and lose some), and programs run inside them, so that a
// test sees what a real, slow network does to a connection. Nothing it makes reaches any
// interface of the machine: the two ends of a link are taps inside the namespaces, joined
// through Unix sockets by a switch in each namespace and a filter between the switches
// (vde_switch and wirefilter: this kernel has no netem).
//
// A link may also be a plain veth pair, without switches or filter, for a network that only
// has to be there. The links carry nothing but what the test sends: IPv6 is off on their ends
// (no neighbour discovery or router solicitations), so an end's packet counters count the
// test's own packets.
//
// Needs root, `ip`, `sysctl` and vde2; available() says why it cannot be had, for a skip.
// Every name it makes holds this process's id and a random word, so runs in parallel never
// meet, and the destructor takes everything down (the programs started, the links, the
// namespaces, the socket folder) also after a failed assertion. When the test process dies, every
// program it started through the laboratory is killed with it, and the namespaces it left are
// deleted by the next laboratory made on the machine.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace mrtest {

// What a link does to each packet, the same in both directions.
struct LinkShape {
    int delayMs = 0;        // one-way delay
    int jitterMs = 0;       // the delay varies by up to this much either way (wirefilter's
                            // variation); packets keep their order
    double lossPercent = 0; // share of the packets lost
};

// Everything but the namespaces may be left out, also by name ({.a = x, .b = y, .plain = true}):
// the braces keep the missing-initializer warning quiet.
struct LinkSetup {
    QString a, b; // the namespaces joined
    // The ends' addresses with their prefix, "10.9.3.1/24"; empty: 10.R.N.1/24 and 10.R.N.2/24,
    // R being runNumber() and N the link's number in this laboratory.
    QString addressA{}, addressB{};
    LinkShape shape{};
    // The ends' interface names (15 characters at most); empty: labN, N as above.
    QString deviceA{}, deviceB{};
    // A veth pair straight from a to b: no delay, and setShape refuses it.
    bool plain = false;
};

// A link made: its number and the addresses of its two ends (without the prefix).
struct Link {
    int id = -1;
    QString addressA, addressB;
    bool ok() const { return id >= 0; }
};

class NetLab {
public:
    static constexpr int WAIT_MS = 10000;

    // True when namespaces and links can be made here (it makes and deletes one to find out,
    // once per process); otherwise false with the reason in why.
    static bool available(QString *why = nullptr);

    NetLab();
    ~NetLab();
    NetLab(const NetLab &) = delete;
    NetLab &operator=(const NetLab &) = delete;

    // A new namespace with its loopback up; its name, which holds `role`. Empty on failure.
    QString addNamespace(const QString &role);
    // Joins two namespaces: a tap in each with its address, a static neighbour entry for the
    // other end (no address resolution on the delayed link), and the filter between them; or,
    // plain, the two ends of a veth pair with the same addresses and entries. It returns once
    // a connection attempt has crossed the link and been answered. On failure the link is not
    // ok() and error() says why.
    Link link(const LinkSetup &setup);
    // Changes what a running link does, from the next packet on (a loss of 100 % cuts it).
    bool setShape(const Link &link, const LinkShape &shape);
    // A route in a namespace: `ip route add destination via gateway`, destination "default"
    // or an address with its prefix.
    bool addRoute(const QString &ns, const QString &destination, const QString &gateway);

    // Starts a program inside a namespace (`ip netns exec`); the laboratory owns it and ends
    // it at teardown (SIGTERM, then SIGKILL). Null when it cannot start.
    QProcess *
    start(const QString &ns, const QString &program, const QStringList &arguments,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // Runs a program to its end inside a namespace (in the test's own when ns is empty): its
    // exit code, or -1 when it could not run or took longer than timeoutMs. output receives
    // what it printed on both channels.
    int run(const QString &ns, const QString &program, const QStringList &arguments,
            QByteArray *output = nullptr, int timeoutMs = WAIT_MS);

    // The kernel's TCP counters in a namespace (the Tcp line of /proc/net/snmp): ActiveOpens
    // (connection attempts made), PassiveOpens (handshakes completed for a listener),
    // AttemptFails, OutSegs (segments sent), ...
    std::map<QString, qint64> tcpCounters(const QString &ns);
    // The kernel's counters of an interface in a namespace, by their names in
    // /sys/class/net/DEVICE/statistics: rx_packets (packets received), tx_packets, rx_bytes,
    // rx_dropped, ... Empty when the interface is not there.
    std::map<QString, qint64> interfaceCounters(const QString &ns, const QString &device);

    // A number from 1 to 250 of this run, for the default addresses.
    int runNumber() const { return runNo; }
    // A folder of this laboratory, removed at teardown.
    QString folder() const { return dir.path(); }
    // Why the last step failed.
    QString error() const { return errorText; }

private:
    struct LinkParts {
        std::unique_ptr<QProcess> switchA, switchB, filter;
    };

    std::unique_ptr<QProcess> startSwitch(const QString &ns, const QString &socketDir,
                                          const QString &device);
    bool ip(const QString &ns, const QStringList &arguments);
    bool configureEnd(const QString &ns, const QString &device, const QString &mac,
                      const QString &cidr, const QString &peer, const QString &peerMac);
    bool startFilter(LinkParts &parts, const QString &sockets);
    bool crosses(const QString &ns, const QString &peer);
    bool fail(const QString &why);
    void tearDown();

    QString prefix; // of every name this laboratory makes
    int runNo = 1;
    QTemporaryDir dir;
    std::vector<QString> namespaces;
    std::vector<LinkParts> links;
    std::vector<std::unique_ptr<QProcess>> programs;
    QString errorText;
};

} // namespace mrtest
