#pragma once
// The two ends of the link tests as programs: the simulator (its --verbose log tells what it
// received and acted on) and mr_link_probe, the console's session (it prints its link states
// and reports and takes go-tos from stdin). Each program's output is kept line by line with
// the moment the test read it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace linktest {

// Milliseconds on the test's steady clock.
qint64 nowMs();

inline QString binDir() {
    return QCoreApplication::applicationDirPath();
}

// One output channel of a program, line by line.
class Transcript {
public:
    Transcript(QProcess &process, QProcess::ProcessChannel channel);

    // The index of the first line from `from` on that matches, waiting up to timeoutMs for
    // it; -1 when none came.
    int waitFor(const QRegularExpression &pattern, int timeoutMs, int from = 0);
    int count(const QRegularExpression &pattern, int from = 0) const;
    // The indexes of every matching line.
    std::vector<int> matching(const QRegularExpression &pattern, int from = 0) const;
    int size() const { return int(lines.size()); }
    // The last lines, for a failure's message.
    QString tail(int count = 30) const;

    QStringList lines;
    std::vector<qint64> readAt; // nowMs() when each line was read

private:
    void take();

    QProcess &process;
    QProcess::ProcessChannel channel;
    QByteArray partial;
    QObject context; // ends the reading when the transcript goes before its process
};

// A program of the build's bin folder on this machine's own network, ended (SIGTERM, then
// SIGKILL) with the object.
class LocalProgram {
public:
    LocalProgram(const QString &name, const QStringList &arguments);
    ~LocalProgram();
    LocalProgram(const LocalProgram &) = delete;
    LocalProgram &operator=(const LocalProgram &) = delete;

    QProcess process;
};

// The patterns of the probe's and the simulator's lines.
inline const QRegularExpression LINK_CONNECTED(QStringLiteral("^\\d+ link Connected$"));
inline const QRegularExpression LINK_ANY(QStringLiteral("^\\d+ link "));
inline const QRegularExpression POSITION(QStringLiteral("^\\d+ position "));
inline const QRegularExpression GOTO_ANSWER(QStringLiteral("^\\d+ goto "));
inline const QRegularExpression SIM_GOTO(QStringLiteral(" in  go-to RA "));
inline const QRegularExpression SIM_CONNECTED(QStringLiteral(" console connected from "));

// A go-to the simulator received: its line in the log and its right ascension (arcseconds of
// angle, as the wire carried it).
struct LoggedGoTo {
    int line;
    double ra;
    // The same target as `raArcsec`, give or take the wire's rounding (a second of time).
    bool at(double raArcsec) const { return std::abs(ra - raArcsec) <= 15; }
};
std::vector<LoggedGoTo> goTos(const Transcript &simLog, int from = 0);

} // namespace linktest
