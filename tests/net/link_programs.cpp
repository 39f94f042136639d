/*
 * Runs test programs and turns their output into timed lines that tests can search. QProcess
 * signals drive take(), which appends to lines and readAt in step, so one index serves both. The
 * signals arrive only while an event loop runs; waitFor() spins one, and the searches then work on
 * what has been stored.
 */
#include "link_programs.h"

#include <QTest>

namespace linktest {

qint64 nowMs() {
    // One clock for all transcripts, started by the first call, so times from different programs
    // can be compared.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

Transcript::Transcript(QProcess &process, QProcess::ProcessChannel channel)
    : process(process), channel(channel) {
    QObject::connect(&process,
                     channel == QProcess::StandardOutput ? &QProcess::readyReadStandardOutput
                                                         : &QProcess::readyReadStandardError,
                     &context, [this] { take(); });
    take(); // what came before
}

// Bytes after the last newline stay in partial until the rest comes, so a UTF-8 character split
// between two reads is decoded whole. The process's read channel is put back for other readers.
void Transcript::take() {
    const QProcess::ProcessChannel before = process.readChannel();
    process.setReadChannel(channel);
    partial += process.readAll();
    process.setReadChannel(before);
    for (qsizetype end; (end = partial.indexOf('\n')) >= 0; partial.remove(0, end + 1)) {
        lines << QString::fromUtf8(partial.left(end));
        readAt.push_back(nowMs());
    }
}

int Transcript::waitFor(const QRegularExpression &pattern, int timeoutMs, int from) {
    int found = -1;
    (void)QTest::qWaitFor(
        [&] {
            for (int i = from; i < lines.size(); ++i)
                if (pattern.match(lines[i]).hasMatch()) {
                    found = i;
                    return true;
                }
            // Lines already tested are skipped at the next poll. A line already stored is found
            // even with timeoutMs 0.
            from = std::max(from, int(lines.size()));
            return false;
        },
        timeoutMs);
    return found;
}

std::vector<int> Transcript::matching(const QRegularExpression &pattern, int from) const {
    std::vector<int> found;
    for (int i = from; i < lines.size(); ++i)
        if (pattern.match(lines[i]).hasMatch())
            found.push_back(i);
    return found;
}

int Transcript::count(const QRegularExpression &pattern, int from) const {
    return int(matching(pattern, from).size());
}

QString Transcript::tail(int count) const {
    return lines.mid(std::max(0, int(lines.size()) - count)).join(QLatin1Char('\n'));
}

LocalProgram::LocalProgram(const QString &name, const QStringList &arguments) {
    process.start(binDir() + "/" + name, arguments);
    process.waitForStarted();
}

LocalProgram::~LocalProgram() {
    process.terminate();
    // Blocks for up to 3 s after each signal.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

std::vector<LoggedGoTo> goTos(const Transcript &simLog, int from) {
    static const QRegularExpression pattern(
        QStringLiteral(" in  go-to RA (\\d+)h(\\d+)m([0-9.]+)s "));
    std::vector<LoggedGoTo> found;
    for (const int i : simLog.matching(pattern, from)) {
        const QRegularExpressionMatch m = pattern.match(simLog.lines[i]);
        const double seconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
                               m.captured(3).toDouble();
        // A second of right ascension is 15 arcseconds: 5h0m0s gives 18000 s, so 270000.
        found.push_back({i, seconds * 15});
    }
    return found;
}

} // namespace linktest
