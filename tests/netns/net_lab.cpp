/*
 * Builds throwaway networks out of Linux network namespaces by running `ip`, `vde_switch` and
 * `wirefilter` as child programs. The constructor checks the means, clears leftovers of dead runs
 * and makes a first namespace as a trial; after that, namespaces appear when a role is first
 * named. Commands that must end go through execute(), which leaves its message in `error`, while
 * long-running programs are kept in `processes`. The destructor relies on `made`, `processes` and
 * `folder` to take everything down again.
 */
#include "net_lab.h"

#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace mrtest {

namespace {

constexpr int WAIT_MS = 10000;
const QString PREFIX = QStringLiteral("mrscan-");

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
// belongs to someone else, so it counts as alive.
bool alive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Runs program with args and waits; false (with what it said) unless it ended with code 0.
bool execute(const QStringList &command, QString *out, QString &error, int waitMs = WAIT_MS) {
    QProcess process;
    process.start(command.value(0), command.mid(1));
    const bool done = process.waitForFinished(waitMs);
    if (out)
        *out = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // A program that never started also lands here, since waitForFinished() returns false for it
    // too, and is reported as "no end".
    if (!done)
        process.kill();
    error = command.join(u' ') + QStringLiteral(": ") +
            (done ? QString::fromLocal8Bit(process.readAllStandardError()).trimmed()
                  : QStringLiteral("no end"));
    return false;
}

// Ends the processes given (SIGTERM, then SIGKILL for one that stays).
void endProcesses(const QList<qint64> &pids) {
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer waited;
    waited.start();
    // The 2 s are shared by the whole list, not granted to each process: once they are used up,
    // whatever is still alive gets SIGKILL without further waiting.
    for (qint64 pid : pids) {
        while (alive(pid) && waited.elapsed() < 2000)
            QThread::msleep(10);
        if (alive(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

} // namespace

NetLab::NetLab() {
    if (::geteuid() != 0) {
        why = QStringLiteral("needs root to make network namespaces");
        return;
    }
    for (const char *tool : {"ip", "vde_switch", "wirefilter"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            why = QStringLiteral("%1 is not installed (iproute2, vde2)").arg(tool);
            return;
        }
    if (!QFileInfo::exists(QStringLiteral("/dev/net/tun"))) {
        why = QStringLiteral("no /dev/net/tun for the switches' tap interfaces");
        return;
    }
    // Process 1234 with the random number 0x2a gets "mrscan-1234-002a-", and its role "console"
    // becomes "mrscan-1234-002a-console". removeStale() reads the process id back out of this
    // form, so the two must change together.
    prefix = PREFIX + QStringLiteral("%1-%2-")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QChar(u'0'));
    removeStale();
    folder = freshDir(QStringLiteral("netlab"));
    // Being root does not prove that namespaces are permitted, so one is made right away, and a
    // refusal shows up in unavailable() rather than in the middle of a test.
    if (ns(QStringLiteral("console")).isEmpty())
        why = QStringLiteral("cannot make a network namespace: ") + error;
}

NetLab::~NetLab() {
    for (const std::unique_ptr<QProcess> &process : processes) {
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(3000);
    }
    // Ends the daemons of vdeLan() as well, which detached and so are not in `processes`; the
    // folder with their sockets goes last.
    for (const QString &name : made)
        removeNamespace(name);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

void NetLab::removeStale() {
    QString list;
    if (!execute({"ip", "netns", "list"}, &list, error))
        return;
    for (const QString &line : list.split(u'\n', Qt::SkipEmptyParts)) {
        // `ip netns list` may add an id after the name, as in "name (id: 0)".
        const QString name = line.section(u' ', 0, 0);
        if (!name.startsWith(PREFIX))
            continue;
        bool ok = false;
        const qint64 pid = name.section(u'-', 1, 1).toLongLong(&ok);
        // A namespace is stale only when the process in its name is gone, so parallel runs and
        // other labs of this same process keep theirs.
        if (ok && pid != QCoreApplication::applicationPid() && !alive(pid))
            removeNamespace(name);
    }
}

void NetLab::removeNamespace(const QString &name) {
    QString pids;
    QString ignored;
    // The processes are asked for and ended before the name is deleted: without the name they
    // can't be listed, and a namespace lives on while a process is still in it.
    execute({"ip", "netns", "pids", name}, &pids, ignored);
    QList<qint64> list;
    for (const QString &pid : pids.split(u'\n', Qt::SkipEmptyParts))
        list.append(pid.toLongLong());
    endProcesses(list);
    execute({"ip", "netns", "del", name}, nullptr, ignored);
}

QString NetLab::ns(const QString &role) {
    const QString name = prefix + role;
    if (made.contains(name))
        return name;
    if (!execute({"ip", "netns", "add", name}, nullptr, error))
        return QString();
    // Noted before the setup below, so that the destructor removes the namespace even when that
    // setup fails.
    made.append(name);
    // Nothing but what the test sends: no IPv6 neighbour and router messages on the links.
    if (!execute({"ip", "netns", "exec", name, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1",
                  "net.ipv6.conf.default.disable_ipv6=1"},
                 nullptr, error) ||
        !execute({"ip", "-n", name, "link", "set", "lo", "up"}, nullptr, error))
        return QString();
    return name;
}

bool NetLab::run(const QString &role, const QStringList &command, QString *out, int waitMs) {
    if (role.isEmpty())
        return execute(command, out, error, waitMs);
    const QString name = ns(role);
    return !name.isEmpty() &&
           execute(QStringList{"ip", "netns", "exec", name} + command, out, error, waitMs);
}

bool NetLab::vdeLan(const QString &roleA, const QString &tapA, const QString &roleB,
                    const QString &tapB, int delayMs) {
    const auto switchIn = [&](const QString &role, const QString &tap) {
        // With -d the switch goes into the background, so run() returns while it works on.
        return run(role, {"vde_switch", "-d", "-s", folder + "/" + tap, "-t", tap, "-p",
                          folder + "/" + tap + ".pid"});
    };
    if (!switchIn(roleA, tapA) || !switchIn(roleB, tapB))
        return false;
    // The wire joins the switches through their socket folders, for example
    // "<folder>/lan0:<folder>/lan1". Those are paths in the file system, which network namespaces
    // do not separate, so one process in roleA's namespace reaches both.
    const QString wire = folder + "/" + tapA + ":" + folder + "/" + tapB;
    if (!run(roleA, {"wirefilter", "-v", wire, "-d", QString::number(delayMs), "--daemon", "-p",
                     folder + "/wire.pid"}))
        return false;
    for (const auto &[role, tap] : {std::pair{roleA, tapA}, std::pair{roleB, tapB}}) {
        QElapsedTimer waited;
        waited.start();
        // Polls until each tap interface exists, so that a caller can give it an address as soon
        // as this returns.
        while (!run({}, {"ip", "-n", ns(role), "link", "show", tap})) {
            if (waited.elapsed() > WAIT_MS)
                return false;
            QThread::msleep(20);
        }
    }
    return true;
}

bool NetLab::veth(const QString &roleA, const QString &nameA, const QString &roleB,
                  const QString &nameB) {
    const QString a = ns(roleA), b = ns(roleB);
    // One command makes both ends and puts the peer straight into the other namespace; `ip -n`
    // enters the first by itself, so it is run from here.
    return !a.isEmpty() && !b.isEmpty() &&
           run({}, {"ip", "-n", a, "link", "add", nameA, "type", "veth", "peer", "name", nameB,
                    "netns", b});
}

bool NetLab::address(const QString &role, const QString &iface, const QString &cidr) {
    const QString name = ns(role);
    return !name.isEmpty() && run({}, {"ip", "-n", name, "addr", "add", cidr, "dev", iface}) &&
           run({}, {"ip", "-n", name, "link", "set", iface, "up"});
}

qint64 NetLab::receivedPackets(const QString &role, const QString &iface) {
    QString out;
    if (!run({}, {"ip", "-n", ns(role), "-s", "-j", "link", "show", "dev", iface}, &out))
        return -1;
    // A missing step in the JSON yields an undefined value instead of a failure, so unexpected
    // output ends as -1 and can't be taken for a count of 0.
    const QJsonValue rx = QJsonDocument::fromJson(out.toUtf8())
                              .array()
                              .at(0)
                              .toObject()
                              .value("stats64")
                              .toObject()
                              .value("rx")
                              .toObject()
                              .value("packets");
    return rx.isDouble() ? qint64(rx.toDouble()) : -1;
}

QProcess *NetLab::start(const QString &role, const QStringList &command) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("ip"), QStringList{"netns", "exec", ns(role)} + command);
    if (!process->waitForStarted(WAIT_MS))
        error = command.join(u' ') + QStringLiteral(": did not start");
    processes.push_back(std::move(process));
    // The lab keeps ownership. The pointer stays valid as more programs are started, because a
    // growing vector moves the unique_ptrs and not the QProcess objects.
    return processes.back().get();
}

} // namespace mrtest
