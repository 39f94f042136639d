#pragma once
// The INDI driver under a real indiserver (Debian indi-bin), on a loopback port the test
// chose, driven only with the command-line clients indi_setprop, indi_getprop and indi_eval.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTest>

namespace mrtest {

inline const QString DEVICE = QStringLiteral("Mountrix Telescope");

class IndiServer {
public:
    static constexpr int WAIT_MS = 10000;

    static bool installed() {
        return !QStandardPaths::findExecutable("indiserver").isEmpty() &&
               !QStandardPaths::findExecutable("indi_eval").isEmpty();
    }
    static QString driverProgram() {
        return QCoreApplication::applicationDirPath() + "/indi_mountrix_telescope";
    }

    // Serves the given drivers (programs, or "Device"@host:port of another server).
    bool start(const QStringList &drivers) {
        {
            QTcpServer probe; // a free loopback port, given back at once
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            port = probe.serverPort();
        }
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Its local socket (abstract, named after the port) apart from every other server's.
        const QString local = QStringLiteral("/tmp/mountrix-test-indiserver-%1").arg(port);
        process.start("indiserver",
                      QStringList{"-p", QString::number(port), "-u", local, "-r", "0"} + drivers);
        if (!process.waitForStarted(WAIT_MS))
            return false;
        return waitFor([&] { return !get("CONNECTION.CONNECT").isEmpty(); }, WAIT_MS);
    }
    ~IndiServer() {
        process.terminate();
        if (!process.waitForFinished(WAIT_MS))
            process.kill();
        process.waitForFinished(WAIT_MS);
    }

    // One element's value ("PROPERTY.ELEMENT" of the device), empty when not there.
    QString get(const QString &element) const {
        return run("indi_getprop", {"-1", "-t", "2", DEVICE + "." + element}).trimmed();
    }
    double number(const QString &element) const { return get(element).toDouble(); }
    // "PROPERTY.ELEMENT=VALUE" or "PROPERTY.E1;E2=V1;V2".
    bool set(const QString &assignment) const {
        QProcess p;
        p.start("indi_setprop", {"-p", QString::number(port), DEVICE + "." + assignment});
        return p.waitForFinished(WAIT_MS) && p.exitCode() == 0;
    }
    // indi_eval waits until the expression over the device's values holds, up to SECONDS.
    bool eval(const QString &expression, int seconds) const {
        QProcess p;
        p.start("indi_eval",
                {"-w", "-t", QString::number(seconds), "-p", QString::number(port), expression});
        return p.waitForFinished((seconds + 10) * 1000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    // The quoted name of an element in indi_eval's expressions.
    static QString name(const QString &element) { return "\"" + DEVICE + "." + element + "\""; }

    template <typename Check> static bool waitFor(Check check, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (check())
                return true;
            QTest::qWait(100);
        }
        return check();
    }
    bool waitForText(const QString &element, const QString &value, int ms) const {
        return waitFor([&] { return get(element) == value; }, ms);
    }

    QProcess process;
    quint16 port = 0;

private:
    QString run(const QString &program, const QStringList &arguments) const {
        QProcess p;
        p.start(program, QStringList{"-p", QString::number(port)} + arguments);
        if (!p.waitForFinished(WAIT_MS))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

} // namespace mrtest
