/*
 * Runs a child process for as long as an object lives: the constructor starts it and takes the
 * port from its output, the destructor ends it. A failed start, or output without the expected
 * text, leaves port at 0.
 */
#pragma once
// The mount simulator program from the program folder, serving on loopback on a port the
// system chose, for tests against the real peer.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace mrtest {

class TSimProcess {
public:
    static constexpr int WAIT_MS = 10000;

    static QString program() { return QCoreApplication::applicationDirPath() + "/mountrix_sim"; }

    explicit TSimProcess(const QString &paramFile, const QStringList &more = {}) {
        process.start(program(),
                      QStringList{"--host", "127.0.0.1", "--port", "0", "--param-file", paramFile} +
                          more);
        if (!process.waitForStarted(WAIT_MS))
            return;
        // Output can arrive in pieces, so they are joined up to a newline: a port 40123 cut after
        // "40" would otherwise be read as 40.
        QByteArray out;
        (void)QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains('\n');
            },
            WAIT_MS);
        const QRegularExpressionMatch match =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(out));
        if (match.hasMatch())
            port = quint16(match.captured(1).toUInt());
    }
    ~TSimProcess() {
        process.terminate();
        // A process still running 10 s after the request is killed; the last wait collects it.
        if (!process.waitForFinished(WAIT_MS))
            process.kill();
        process.waitForFinished(WAIT_MS);
    }
    TSimProcess(const TSimProcess &) = delete;
    TSimProcess &operator=(const TSimProcess &) = delete;

    QProcess process;
    quint16 port = 0;
};

} // namespace mrtest
