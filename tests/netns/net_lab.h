#pragma once
// Network namespaces made by a test and removed with it: the console's namespace with its
// interfaces, and a namespace for each peer. Names carry the test process's id and a random
// part, so parallel runs do not meet; namespaces left by a run that died are removed by the
// next one.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace mrtest {

class NetLab {
public:
    // Without the means to make namespaces (not root, no `ip`, `ip netns add` refused) the lab
    // stays empty and unavailable() says why.
    NetLab();
    ~NetLab();
    NetLab(const NetLab &) = delete;
    NetLab &operator=(const NetLab &) = delete;

    QString unavailable() const { return why; }

    // A namespace of this lab by its role (a short word); made on first use.
    QString ns(const QString &role);
    // Runs a program inside namespace `role` (empty: here) and waits up to waitMs; false, with
    // what it said in `error`, unless it ended with code 0.
    bool run(const QString &role, const QStringList &command, QString *out = nullptr,
             int waitMs = 10000);
    // Two switches of the vde2 kind, one in each namespace with a tap interface named tapA and
    // tapB, joined by a wire that delays each frame `delayMs` each way.
    bool vdeLan(const QString &roleA, const QString &tapA, const QString &roleB,
                const QString &tapB, int delayMs);
    // A veth pair from namespace roleA to roleB.
    bool veth(const QString &roleA, const QString &nameA, const QString &roleB,
              const QString &nameB);
    // address/prefix on the interface, and the interface up.
    bool address(const QString &role, const QString &iface, const QString &cidr);
    // Packets the interface has received so far; -1 when it cannot be read.
    qint64 receivedPackets(const QString &role, const QString &iface);
    // A program started inside the namespace, ended with the lab.
    QProcess *start(const QString &role, const QStringList &command);

    // What went wrong in the last failed step.
    QString error;

private:
    void removeStale();
    void removeNamespace(const QString &name);

    QString why;
    QString prefix;
    QString folder; // the switches' sockets and pid files
    QStringList made;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace mrtest
