/*
 * Builds small test networks out of Linux network namespaces, runs programs in them and reads
 * their counters. link() joins two namespaces either by a veth pair or by two vde_switch processes
 * with a wirefilter between them, sets up both ends and returns only once a packet has made the
 * round trip. Failing steps leave their reason in errorText through fail() and hand back false,
 * null or an empty value. What is started or made is kept in programs, links and namespaces, which
 * tearDown() empties in that order. Names carry the PID of the process that made them, so a later
 * run can remove what a killed one left.
 */
#include "netlab.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace mrtest {

namespace {

// Where the laboratory's tools are: on the search path, or in the system folders that a
// user's search path may lack.
QString tool(const QString &name) {
    // Gives an empty string when the program is in neither place; findReason() takes that as "not
    // installed".
    const QString found = QStandardPaths::findExecutable(name);
    return !found.isEmpty()
               ? found
               : QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

const QString &ipTool() {
    static const QString path = tool("ip");
    return path;
}

// "mrlab-PID-WORD": the start of every name that this process makes.
const QString &processTag() {
    // ownerGone() reads the PID back from the second dash-separated field, so the layout must
    // stay. The word is a random 24-bit number as six hex digits: PID 4711 with 0xab12 gives
    // "mrlab-4711-00ab12".
    static const QString tag =
        QStringLiteral("mrlab-%1-%2")
            .arg(::getpid())
            .arg(QRandomGenerator::system()->bounded(1 << 24), 6, 16, QLatin1Char('0'));
    return tag;
}

// A program that the laboratory starts is killed when the test process dies: no simulator or
// switch is left running in a namespace whose name is gone. (The death signal is kept across
// `ip netns exec`, which execs the program in its place.)
void endWithTheTest(QProcess &process) {
    // Must be called before start(): the modifier runs in the child between fork and exec, where
    // little more than plain system calls is allowed. The kernel ties the death signal to the
    // thread that started the child, so that thread has to outlive the program.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Runs a program to its end and gives its exit code, or -1 if it did not start, overran the time
// or crashed. The output holds stdout and stderr together. The timeout applies to each wait on its
// own, not to the whole call.
int runProgram(const QString &program, const QStringList &arguments, QByteArray *output,
               int timeoutMs) {
    QProcess process;
    endWithTheTest(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    if (output)
        *output = process.readAll();
    if (!ended) {
        // The output was read before this, so a caller still sees what a program printed before it
        // overran.
        process.kill();
        process.waitForFinished(timeoutMs);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Whether the process that made a name "mrlab-PID-..." is gone (a zombie is gone too).
bool ownerGone(const QString &name) {
    // "mrlab-4711-00ab12-3-x" gives 4711. A field that is no number gives 0, and such a name
    // counts as still owned, so it is never deleted.
    const int pid = name.section(QLatin1Char('-'), 1, 1).toInt();
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold blanks or a ")", so the state
    // letter is looked for behind the last one: "4711 (a) b) Z 1" gives "Z". No ")" at all means
    // that nothing could be read, which counts as gone.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X";
}

// Deletes the namespaces and folders of laboratories whose test process is gone (it was
// killed before its destructors ran). Once per process.
void sweepStale() {
    static bool swept = false;
    if (swept)
        return;
    // Set before the work, so a sweep that fails is not tried again for each new laboratory.
    swept = true;
    QByteArray list;
    if (runProgram(ipTool(), {"netns", "list"}, &list, NetLab::WAIT_MS) != 0)
        return;
    for (const QByteArray &line : list.split('\n')) {
        // `ip netns list` may add an id behind the name, as in "NAME (id: 0)"; only the first word
        // is the name.
        const QString name = QString::fromUtf8(line.trimmed()).section(QLatin1Char(' '), 0, 0);
        // Names of this process and of test processes running beside it stay, because their owners
        // are alive.
        if (name.startsWith(QLatin1String("mrlab-")) && ownerGone(name))
            runProgram(ipTool(), {"netns", "delete", name}, nullptr, NetLab::WAIT_MS);
    }
    QDir temp(QDir::tempPath());
    for (const QString &name : temp.entryList({QStringLiteral("mrlab-*")}, QDir::Dirs))
        if (ownerGone(name))
            QDir(temp.filePath(name)).removeRecursively();
}

// Gives the reason why no laboratory can be made here, or an empty string if one can. The cheap
// checks come first and the real attempt last.
QString findReason() {
    if (::geteuid() != 0)
        return QStringLiteral("network namespaces need root (CI runs the tests as root)");
    for (const char *name : {"ip", "sysctl", "vde_switch", "wirefilter", "bash", "timeout"})
        if (tool(QString::fromLatin1(name)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/deps.sh installs iproute2, "
                                  "procps and vde2)")
                .arg(QString::fromLatin1(name));
    if (!QFileInfo::exists(QStringLiteral("/dev/net/tun")))
        return QStringLiteral("/dev/net/tun is missing: no tap devices here");
    // Being root does not prove that namespaces can be made (a container may forbid it), so one is
    // made and deleted. Its name carries the process tag, so sweepStale() finds it if this process
    // dies in between.
    const QString probe = processTag() + QStringLiteral("-probe");
    QByteArray output;
    if (runProgram(ipTool(), {"netns", "add", probe}, &output, NetLab::WAIT_MS) != 0)
        return QStringLiteral("cannot make a network namespace: %1")
            .arg(QString::fromUtf8(output.trimmed()));
    runProgram(ipTool(), {"netns", "delete", probe}, nullptr, NetLab::WAIT_MS);
    return QString();
}

// Ends a program: a program of the test is asked to end (SIGTERM); a switch or filter ends
// when its command pipe closes.
void endProcess(QProcess &process, bool terminate) {
    if (process.state() == QProcess::NotRunning)
        return;
    if (terminate)
        process.terminate();
    else
        process.closeWriteChannel();
    // A program that does not end within 3 seconds is killed, so teardown cannot hang on it.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// The checks run once per process and their result is kept. An empty reason means available, so
// *why is emptied on success.
bool NetLab::available(QString *why) {
    static std::optional<QString> reason;
    if (!reason)
        reason = findReason();
    if (why)
        *why = *reason;
    return reason->isEmpty();
}

NetLab::NetLab() : prefix(processTag()), dir(QDir::tempPath() + "/" + processTag() + "-XXXXXX") {
    // The second number of the default addresses, from 1 to 250, so that test processes running
    // side by side mostly differ: PID 4711 gives 211 + 1 = 212, hence 10.212.x.x.
    runNo = int(::getpid() % 250) + 1;
    sweepStale();
}

NetLab::~NetLab() {
    tearDown();
}

// Processes end before the namespaces are deleted: deleting removes only the name, and a namespace
// lives on while a process is still in it. Pointers handed out by start() are invalid afterwards.
void NetLab::tearDown() {
    for (auto &program : programs)
        endProcess(*program, true);
    // A plain link has none of the three, and a link that failed halfway may have only some. The
    // filter goes first, as it is connected to both switches.
    for (LinkParts &parts : links)
        for (QProcess *process : {parts.filter.get(), parts.switchA.get(), parts.switchB.get()})
            if (process)
                endProcess(*process, false);
    for (const QString &ns : namespaces)
        runProgram(ipTool(), {"netns", "delete", ns}, nullptr, WAIT_MS);
    // With the lists empty, a second call, such as the destructor's after an explicit one, does
    // nothing.
    programs.clear();
    links.clear();
    namespaces.clear();
}

// Returns false so that a caller can record the reason and fail in one statement. Only the latest
// reason is kept.
bool NetLab::fail(const QString &why) {
    errorText = why;
    return false;
}

// An empty namespace name runs the program where the test itself runs. Otherwise `ip netns exec`
// becomes the program, so the exit code is the program's own.
int NetLab::run(const QString &ns, const QString &program, const QStringList &arguments,
                QByteArray *output, int timeoutMs) {
    if (ns.isEmpty())
        return runProgram(program, arguments, output, timeoutMs);
    return runProgram(ipTool(), QStringList{"netns", "exec", ns, program} + arguments, output,
                      timeoutMs);
}

QString NetLab::addNamespace(const QString &role) {
    // Shared by all laboratories of the process, since they have the same prefix and would
    // otherwise make equal names.
    static int made = 0;
    const QString name = QStringLiteral("%1-%2-%3").arg(prefix).arg(++made).arg(role);
    QByteArray output;
    if (runProgram(ipTool(), {"netns", "add", name}, &output, WAIT_MS) != 0) {
        fail(QStringLiteral("ip netns add %1: %2").arg(name, QString::fromUtf8(output)));
        return QString();
    }
    // Recorded before the loopback is brought up, so that teardown deletes the namespace even if
    // that step fails.
    namespaces.push_back(name);
    if (runProgram(ipTool(), {"-n", name, "link", "set", "lo", "up"}, &output, WAIT_MS) != 0) {
        fail(QStringLiteral("loopback of %1: %2").arg(name, QString::fromUtf8(output)));
        return QString();
    }
    return name;
}

// The laboratory keeps ownership of the returned process. Success means that `ip` has started; a
// program that it cannot execute shows only as a process that soon ends.
QProcess *NetLab::start(const QString &ns, const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment) {
    auto process = std::make_unique<QProcess>();
    endWithTheTest(*process);
    process->setProcessEnvironment(environment);
    process->start(ipTool(), QStringList{"netns", "exec", ns, program} + arguments);
    if (!process->waitForStarted(WAIT_MS)) {
        fail(QStringLiteral("cannot start %1 in %2: %3").arg(program, ns, process->errorString()));
        return nullptr;
    }
    programs.push_back(std::move(process));
    return programs.back().get();
}

std::unique_ptr<QProcess> NetLab::startSwitch(const QString &ns, const QString &socketDir,
                                              const QString &device) {
    auto process = std::make_unique<QProcess>();
    endWithTheTest(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // In the foreground its commands come from our pipe: it ends when the pipe closes.
    process->start(ipTool(),
                   {"netns", "exec", ns, tool("vde_switch"), "--sock", socketDir, "--tap", device});
    if (!process->waitForStarted(WAIT_MS)) {
        fail(QStringLiteral("cannot start vde_switch in %1: %2").arg(ns, process->errorString()));
        return nullptr;
    }
    // The switch is ready when its control socket exists, which the filter connects to, and its
    // tap device is visible, which configureEnd() sets up.
    for (QDeadlineTimer deadline(WAIT_MS); !deadline.hasExpired();) {
        if (QFileInfo::exists(socketDir + "/ctl") &&
            runProgram(ipTool(), {"-n", ns, "link", "show", device}, nullptr, WAIT_MS) == 0)
            return process;
        // Serves as the pause between two looks and notices at once a switch that has given up.
        if (process->waitForFinished(10))
            break;
    }
    fail(QStringLiteral("vde_switch in %1 made no tap %2: %3")
             .arg(ns, device, QString::fromUtf8(process->readAll())));
    return nullptr;
}

bool NetLab::ip(const QString &ns, const QStringList &arguments) {
    QByteArray output;
    if (runProgram(ipTool(), QStringList{"-n", ns} + arguments, &output, WAIT_MS) == 0)
        return true;
    return fail(QStringLiteral("ip -n %1 %2: %3")
                    .arg(ns, arguments.join(QLatin1Char(' ')), QString::fromUtf8(output)));
}

bool NetLab::configureEnd(const QString &ns, const QString &device, const QString &mac,
                          const QString &cidr, const QString &peer, const QString &peerMac) {
    // While the interface is down, so that it never sends an IPv6 packet of its own (duplicate
    // address detection, router solicitations): its peer's counters see the test's packets.
    if (QFileInfo::exists(QStringLiteral("/proc/sys/net/ipv6"))) {
        QByteArray output;
        const QString setting = QStringLiteral("net.ipv6.conf.%1.disable_ipv6=1").arg(device);
        if (run(ns, tool("sysctl"), {"-qw", setting}, &output) != 0)
            return fail(
                QStringLiteral("sysctl %1 in %2: %3").arg(setting, ns, QString::fromUtf8(output)));
    }
    // The permanent neighbour entry gives the peer's hardware address in advance, so no ARP
    // request crosses the link and adds to the counters. It must match the address that the other
    // end is given.
    const QStringList steps[] = {
        {"link", "set", device, "address", mac},
        {"address", "add", cidr, "dev", device},
        {"link", "set", device, "up"},
        {"neighbour", "replace", peer, "lladdr", peerMac, "dev", device, "nud", "permanent"},
    };
    for (const QStringList &step : steps)
        if (!ip(ns, step))
            return false;
    return true;
}

bool NetLab::crosses(const QString &ns, const QString &peer) {
    // A connection attempt to the discard port, where nobody listens in a new namespace: the
    // refusal is the answer that came back over the link.
    const QString attempt = QStringLiteral("exec 3<>/dev/tcp/%1/9").arg(peer);
    QByteArray output;
    // Repeated because the filter may not be forwarding yet. A non-zero exit alone proves nothing,
    // as an attempt cut off after 2 seconds gives one too; only the word "refused" shows that an
    // answer came back.
    for (QDeadlineTimer deadline(WAIT_MS); !deadline.hasExpired();)
        if (run(ns, "timeout", {"2", "bash", "-c", attempt}, &output) != 0 &&
            output.contains("refused"))
            return true;
    return fail(QStringLiteral("nothing crossed the link from %1 to %2: %3")
                    .arg(ns, peer, QString::fromUtf8(output)));
}

Link NetLab::link(const LinkSetup &setup) {
    // The index of the new entry in links, so it is taken before the entry is added. Addresses,
    // device names, hardware addresses and the socket folder derive from it.
    const int id = int(links.size());
    const auto address = [&](const QString &given, int host) {
        return !given.isEmpty() ? given
                                : QStringLiteral("10.%1.%2.%3/24").arg(runNo).arg(id).arg(host);
    };
    const QString cidrA = address(setup.addressA, 1);
    const QString cidrB = address(setup.addressB, 2);
    Link made{id, cidrA.section(QLatin1Char('/'), 0, 0), cidrB.section(QLatin1Char('/'), 0, 0)};
    // Both ends may bear the same name, since each device is in its own namespace.
    const auto device = [&](const QString &given) {
        return !given.isEmpty() ? given : QStringLiteral("lab%1").arg(id);
    };
    const QString deviceA = device(setup.deviceA);
    const QString deviceB = device(setup.deviceB);
    const QString sockets = dir.path() + QStringLiteral("/link%1").arg(id);
    // The leading 02 marks a locally administered address. Link 10 gives 02:6d:72:0a:00:01 here
    // and ...:02 at the other end.
    const QString macA =
        QStringLiteral("02:6d:72:%1:00:01").arg(id & 0xff, 2, 16, QLatin1Char('0'));
    const QString macB =
        QStringLiteral("02:6d:72:%1:00:02").arg(id & 0xff, 2, 16, QLatin1Char('0'));

    links.emplace_back(); // held from here on, so that teardown ends whatever was started
    LinkParts &parts = links.back();
    bool joined = false;
    if (setup.plain) {
        // The far end is created directly in the other namespace, so a plain link needs no
        // sockets, switches or filter.
        joined = ip(setup.a, {"link", "add", deviceA, "type", "veth", "peer", "name", deviceB,
                              "netns", setup.b});
    } else if (!dir.isValid() || !QDir().mkpath(sockets)) {
        fail(QStringLiteral("no folder for the sockets in %1").arg(dir.path()));
    } else {
        parts.switchA = startSwitch(setup.a, sockets + "/a", deviceA);
        // Not tried when the first switch failed, so that errorText keeps the first reason.
        parts.switchB = parts.switchA ? startSwitch(setup.b, sockets + "/b", deviceB) : nullptr;
        joined = parts.switchB != nullptr;
    }
    // The order matters: the filter joins the switches before anything can cross, and the shape
    // comes last, so that loss and delay do not disturb the crossing check. The first failure
    // stops the chain and gives an empty Link.
    if (!joined || !configureEnd(setup.a, deviceA, macA, cidrA, made.addressB, macB) ||
        !configureEnd(setup.b, deviceB, macB, cidrB, made.addressA, macA) ||
        (!setup.plain && !startFilter(parts, sockets)) || !crosses(setup.a, made.addressB) ||
        (!setup.plain && !setShape(made, setup.shape)))
        return Link{};
    return made;
}

// Runs outside the namespaces: it reaches both switches through socket files, and network
// namespaces do not separate the file system.
bool NetLab::startFilter(LinkParts &parts, const QString &sockets) {
    parts.filter = std::make_unique<QProcess>();
    endWithTheTest(*parts.filter);
    parts.filter->setProcessChannelMode(QProcess::MergedChannels);
    // In the foreground, like the switches: it takes its commands from our pipe (setShape).
    parts.filter->start(tool("wirefilter"), {"-v", sockets + "/a:" + sockets + "/b"});
    if (!parts.filter->waitForStarted(WAIT_MS))
        return fail(QStringLiteral("cannot start wirefilter: %1").arg(parts.filter->errorString()));
    return true;
}

// Can be called again on a running link. Delay is set before loss, so if the loss is refused the
// new delay stays in force.
bool NetLab::setShape(const Link &link, const LinkShape &shape) {
    if (!link.ok() || link.id >= int(links.size()))
        return fail(QStringLiteral("no such link"));
    if (!links[link.id].filter)
        return fail(QStringLiteral("link %1 is plain: no filter to shape it").arg(link.id));
    QProcess &filter = *links[link.id].filter;
    // One command at a time: the filter reads one from each read of its pipe. Each is answered
    // by its code, 1000 for success and 1 with an error number else.
    static const QRegularExpression code(QStringLiteral("\\b1\\d{3} "));
    // A delay of 50 with a jitter of 10 is sent as "delay 50+10".
    for (const QString &command :
         {QStringLiteral("delay %1+%2").arg(shape.delayMs).arg(shape.jitterMs),
          QStringLiteral("loss %1").arg(shape.lossPercent)}) {
        // Drops what is left from before, so that an old code is not taken for the answer to this
        // command.
        filter.readAll();
        filter.write((command + QLatin1Char('\n')).toLatin1());
        QString answer;
        // The answer may arrive in pieces, so it is gathered until a code shows or the time is up.
        for (QDeadlineTimer deadline(WAIT_MS); !answer.contains(code) && !deadline.hasExpired();)
            if (filter.waitForReadyRead(100))
                answer += QString::fromUtf8(filter.readAll());
        if (!answer.contains(QStringLiteral("1000 Success")))
            return fail(QStringLiteral("wirefilter did not take \"%1\": %2").arg(command, answer));
    }
    return true;
}

bool NetLab::addRoute(const QString &ns, const QString &destination, const QString &gateway) {
    return ip(ns, {"route", "add", destination, "via", gateway});
}

// Empty if the counters cannot be read. The file is read by a program inside the namespace,
// because /proc/net shows the network of the process that reads it.
std::map<QString, qint64> NetLab::tcpCounters(const QString &ns) {
    QByteArray snmp;
    std::map<QString, qint64> counters;
    if (run(ns, "cat", {"/proc/net/snmp"}, &snmp) != 0)
        return counters;
    QList<QByteArray> tcp;
    for (const QByteArray &line : snmp.split('\n'))
        if (line.startsWith("Tcp:"))
            tcp.append(line);
    if (tcp.size() < 2)
        return counters;
    // The first "Tcp:" line holds the names and the second the values in the same order, so they
    // are paired by position. Both begin with the word "Tcp:" itself, hence the start at 1.
    const QList<QByteArray> names = tcp[0].simplified().split(' ');
    const QList<QByteArray> values = tcp[1].simplified().split(' ');
    for (qsizetype i = 1; i < names.size() && i < values.size(); ++i)
        counters[QString::fromLatin1(names[i])] = values[i].toLongLong();
    return counters;
}

// Gives an empty map if grep fails, for instance when there is no such device.
std::map<QString, qint64> NetLab::interfaceCounters(const QString &ns, const QString &device) {
    // `ip netns exec` mounts the namespace's own /sys: its interfaces, not the machine's. One
    // line a counter: "/sys/class/net/DEVICE/statistics/rx_packets:12".
    QByteArray lines;
    std::map<QString, qint64> counters;
    if (run(ns, "grep", {"-r", ".", "/sys/class/net/" + device + "/statistics"}, &lines) != 0)
        return counters;
    for (const QByteArray &line : lines.split('\n')) {
        const qsizetype colon = line.lastIndexOf(':');
        // The name lies between the last slash before the colon and the colon: the line above
        // gives "rx_packets" and 12. Lines without a colon, like the empty one at the end, are
        // passed over.
        const qsizetype slash = colon > 0 ? line.lastIndexOf('/', colon) : -1;
        if (slash >= 0)
            counters[QString::fromLatin1(line.mid(slash + 1, colon - slash - 1))] =
                line.mid(colon + 1).toLongLong();
    }
    return counters;
}

} // namespace mrtest
