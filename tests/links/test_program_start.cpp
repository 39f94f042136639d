// The two programs answer --help and --version without any window system, and the console
// started without a display says so in one line and ends with the usage status, not with the
// toolkit's abort.
#include "sim_process.h"
#include "test_env.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct TStarted {
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(console()).isExecutable() ||
            !QFileInfo(mrtest::TSimProcess::program()).isExecutable())
            GTEST_SKIP() << "mountrix_remote and mountrix_sim are not built";
        home = mrtest::freshDir("start-home");
    }
    static QString console() { return QCoreApplication::applicationDirPath() + "/mountrix_remote"; }

    // The program in a home of its own, without DISPLAY and WAYLAND_DISPLAY, and with
    // QT_QPA_PLATFORM as given (empty: not set).
    TStarted start(const QString &program, const QStringList &arguments,
                   const QString &platform = QString()) {
        QProcess process;
        QProcessEnvironment env = mrtest::environmentWithHome(home);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", platform);
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(20000));
        return {process.exitCode(), process.exitStatus(),
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString home;
};

} // namespace

TEST_F(ProgramStart, HelpAndVersionNeedNoDisplay) {
    const QString version = QStringLiteral(MR_VERSION);
    const struct {
        QString program;
        QStringList arguments;
        QString out; // how the standard output begins
    } cases[] = {
        {console(), {"--help"}, "Usage: mountrix_remote "},
        {console(), {"--controller", "127.0.0.1:1", "--help"}, "Usage: mountrix_remote "},
        {console(), {"--version"}, "mountrix_remote " + version + "\n"},
        {mrtest::TSimProcess::program(), {"--help"}, "Usage: "},
        {mrtest::TSimProcess::program(), {"--version"}, "mountrix_sim " + version + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((QFileInfo(c.program).fileName() + " " + c.arguments.join(' ')).toStdString());
        const TStarted run = start(c.program, c.arguments);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(c.out)) << run.out.toStdString();
        EXPECT_EQ(run.err, "");
    }
    const TStarted help = start(console(), {"--help"});
    for (const char *option : {"-i", "-d", "--controller", "--save-params", "--load-params",
                               "--dry-run", "--timeout", "--version"})
        EXPECT_TRUE(help.out.contains(option)) << option;
}

TEST_F(ProgramStart, WithoutADisplayTheConsoleSaysSoInOneLine) {
    // No window system named at all, and one named that is not there.
    for (const QString &platform : {QString(), QStringLiteral("no-such-platform")}) {
        SCOPED_TRACE(platform.toStdString());
        const TStarted run = start(console(), {}, platform);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "no abort";
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith("mountrix_remote: no display")) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
}
