// The controller discovery as the console runs it, for the namespace test: the plan from this
// machine's interfaces, the finder on the given ports, and what came of it on standard output.
// Run it only inside a network namespace the test made: it refuses to search unless the
// interfaces it sees are exactly the ones named by --interfaces.
//
//   netns_find --interfaces lan0,vpn0 [--ports 10000-10010] [--deadline-ms 15000]
//
// Output lines: "interfaces NAME/PREFIX[*] ..." (* the default route's), "plan DESCRIPTION",
// "hosts N", then "found HOST PORT", "nothing LINE" or "deadline LINE", and
// "after MS ms, PROBED of TOTAL" and "stall US us at most" (the event loop's longest stall).
#include "links/controller_finder.h"
#include "links/scan_plan.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

void say(const QString &line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// "10000-10010" or "10003"; empty when it is neither.
QList<quint16> portsFrom(const QString &text) {
    const QStringList ends = text.split(u'-');
    bool okFirst = false, okLast = false;
    const uint first = ends.value(0).toUInt(&okFirst);
    const uint last = ends.size() > 1 ? ends.value(1).toUInt(&okLast) : first;
    QList<quint16> ports;
    if (!okFirst || (ends.size() > 1 && !okLast) || ends.size() > 2 || last > 65535)
        return ports;
    for (uint port = first; port <= last; ++port)
        ports.append(quint16(port));
    return ports;
}

// The interfaces seen, one word each; false unless their names are exactly `expected`.
bool onlyExpected(const QList<platform::InterfaceAddress> &seen, const QStringList &expected) {
    QStringList words;
    QSet<QString> names;
    for (const platform::InterfaceAddress &entry : seen) {
        words.append(QStringLiteral("%1/%2%3")
                         .arg(entry.name)
                         .arg(entry.prefixLength)
                         .arg(entry.defaultRoute ? QStringLiteral("*") : QString()));
        names.insert(entry.name);
    }
    say(QStringLiteral("interfaces ") + words.join(u' '));
    return names == QSet<QString>(expected.begin(), expected.end());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"interfaces", "The only interfaces there may be.", "names"},
                       {"ports", "Ports to probe.", "range", "10000-10010"},
                       {"deadline-ms", "Give up after this long.", "ms", "15000"}});
    parser.process(app);
    const QList<platform::InterfaceAddress> seen = platform::interfaceAddresses();
    if (!onlyExpected(seen, parser.value("interfaces").split(u',', Qt::SkipEmptyParts))) {
        say(QStringLiteral("refused: these are not the test's interfaces"));
        return 3;
    }
    const QList<quint16> ports = portsFrom(parser.value("ports"));
    controller_finder::ControllerFinder finder(scan_plan::makePlan(seen), ports);
    say(QStringLiteral("plan ") + finder.plan().description());
    say(QStringLiteral("hosts %1").arg(finder.plan().hostCount()));
    QElapsedTimer clock;
    // The event loop's longest stall: how late a 2 ms timer came at its worst.
    QElapsedTimer beat;
    qint64 stall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 us = beat.nsecsElapsed() / 1000;
        beat.restart();
        stall = std::max(stall, us - 1000 * ticker.interval());
    });
    const auto end = [&](const QString &line, int code) {
        say(line);
        say(QStringLiteral("after %1 ms, %2 of %3")
                .arg(clock.elapsed())
                .arg(finder.probed())
                .arg(finder.total()));
        say(QStringLiteral("stall %1 us at most").arg(stall));
        app.exit(code);
    };
    QObject::connect(&finder, &controller_finder::ControllerFinder::found,
                     [&](const QString &host, quint16 port) {
                         end(QStringLiteral("found %1 %2").arg(host).arg(port), 0);
                     });
    QObject::connect(&finder, &controller_finder::ControllerFinder::nothingFound,
                     [&] { end(QStringLiteral("nothing ") + finder.nothingFoundLine(), 0); });
    QTimer::singleShot(parser.value("deadline-ms").toInt(), [&] {
        finder.cancel();
        end(QStringLiteral("deadline ") + finder.progressLine(), 4);
    });
    clock.start();
    beat.start();
    ticker.start(2);
    finder.start();
    return app.exec();
}
