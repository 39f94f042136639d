// mr_link_probe: the console's end of the link tests, a program so that it can run inside a
// network namespace. MS below is milliseconds since the program started.
//
//   mr_link_probe session HOST PORT
//       The console's controller session for HOST:PORT. Prints "MS link STATE" at each change
//       of the link's state (NotConnected, Connected, NotResponding) and "MS position STATE"
//       for each position report. Reads commands from stdin: "goto RA DEC" (J2000, arcseconds
//       of angle) is answered by "MS goto RESULT" (SENT, NOT_CONNECTED, NOT_RESPONDING,
//       NO_POSITION); "quit" or the end of stdin ends it.
//   mr_link_probe connect HOST PORT COUNT
//       COUNT connections to HOST:PORT one after the other, each closed once it stands; prints
//       "MS connect TOOK" for each, TOOK in ms (one round trip). Exit 1 on the first failure.
#include "frame/params.h"
#include "links/ctrl_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace {

QElapsedTimer g_clock;

void say(const QString &line) {
    std::printf("%lld %s\n", static_cast<long long>(g_clock.elapsed()), qPrintable(line));
    std::fflush(stdout);
}

template <typename E, std::size_t N>
const char *nameOf(E value, const std::pair<E, const char *> (&names)[N]) {
    for (const auto &[known, name] : names)
        if (known == value)
            return name;
    return "?";
}

const char *stateName(ctrl_session::LinkState state) {
    using ctrl_session::LinkState;
    static const std::pair<LinkState, const char *> names[] = {
        {LinkState::NotConnected, "NotConnected"},
        {LinkState::Connected, "Connected"},
        {LinkState::NotResponding, "NotResponding"}};
    return nameOf(state, names);
}

const char *resultName(ctrl_session::TSendResult result) {
    using ctrl_session::TSendResult;
    static const std::pair<TSendResult, const char *> names[] = {
        {TSendResult::SENT, "SENT"},
        {TSendResult::NotConnected, "NOT_CONNECTED"},
        {TSendResult::NotResponding, "NOT_RESPONDING"},
        {TSendResult::NoPosition, "NO_POSITION"}};
    return nameOf(result, names);
}

// One command line from stdin.
void command(ctrl_session::CtrlSession &session, const QString &line) {
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("quit"))
        QCoreApplication::quit();
    else if (words.value(0) == QLatin1String("goto") && words.size() == 3)
        say(QStringLiteral("goto ") +
            QLatin1String(resultName(session.goTo(words[1].toDouble(), words[2].toDouble()))));
    else
        say(QStringLiteral("unknown command ") + line);
}

int runSession(const QString &host, int port) {
    params::clearParams();
    params::INIT_PARAM();
    ctrl_session::CtrlSession session;
    session.scanPlan = nullptr; // never probe a network
    session.report = [](const QString &text) { say(QStringLiteral("error ") + text); };
    QObject::connect(&session, &ctrl_session::CtrlSession::linkChanged,
                     [](ctrl_session::LinkState state) {
                         say(QStringLiteral("link ") + QLatin1String(stateName(state)));
                     });
    QObject::connect(&session, &ctrl_session::CtrlSession::position,
                     [](const ctrl_protocol::TPosition &position) {
                         say(QStringLiteral("position %1").arg(position.state));
                     });
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, qsizetype(n));
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            command(session, QString::fromUtf8(pending.left(end)));
    });
    session.useController(host, port);
    session.start();
    return QCoreApplication::exec();
}

int runConnects(const QString &host, int port, int count) {
    for (int i = 0; i < count; ++i) {
        QTcpSocket socket;
        QElapsedTimer took;
        took.start();
        socket.connectToHost(host, quint16(port));
        if (!socket.waitForConnected(10000)) {
            say(QStringLiteral("connect failed: ") + socket.errorString());
            return 1;
        }
        say(QStringLiteral("connect %1").arg(double(took.nsecsElapsed()) / 1e6, 0, 'f', 2));
        socket.abort();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    g_clock.start();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("session"))
        return runSession(args[2], args[3].toInt());
    if (args.size() == 5 && args[1] == QLatin1String("connect"))
        return runConnects(args[2], args[3].toInt(), args[4].toInt());
    std::fprintf(stderr, "usage: mr_link_probe session HOST PORT | connect HOST PORT COUNT\n");
    return 2;
}
