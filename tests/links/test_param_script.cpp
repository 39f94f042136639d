// The controller's parameter set from a script: the options, the failures a controller can
// cause (a damaged set every time, no answer, a dropped link, nobody there) against a stand-in
// on loopback, and the program itself against the simulator: a backup, a restart of the
// simulator with its defaults, a dry run, the restore and a set the simulator refuses in part.
#include "controller_answer.h"
#include "links/param_script.h"
#include "qstring_print.h"
#include "session_peer.h"
#include "sim_process.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ctrl_protocol;
using param_script::ExitCode;
using param_script::Options;

namespace {

// Upper limit for one run, in this process or as a program of its own. It lies well above the 1500
// and 5000 ms the in-process cases set as their timeouts, so a run can end by its own timeout
// first.
constexpr int WAIT_MS = 20000;

// Values are accepted both as the next argument and after an equals sign, mixed in one command
// line.
TEST(ParamScriptOptions, ReadsTheTwoFormsAndRefusesWhatMakesNoRun) {
    QString error;
    std::optional<Options> o =
        param_script::parseOptions({"mountrix_remote", "--controller", "[::1]:10005",
                                    "--load-params=set.txt", "--dry-run", "--timeout", "2.5"},
                                   error);
    ASSERT_TRUE(o) << error.toStdString();
    // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
    // not part of the host.
    EXPECT_EQ(o->host, "::1");
    EXPECT_EQ(o->port, 10005);
    EXPECT_EQ(o->loadFile, "set.txt");
    EXPECT_TRUE(o->dryRun);
    EXPECT_EQ(o->timeoutMs, 2500);
    o = param_script::parseOptions({"x", "--controller=mount.local", "--save-params", "a"}, error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->port, param_script::DEFAULT_PORT);

    // Each error is only a fragment of the message, enough to show which rule refused the line.
    const struct {
        QStringList arguments;
        const char *error;
    } refused[] = {
        {{"--save-params", "a"}, "--controller HOST:PORT is missing"},
        {{"--controller", "h:0", "--save-params", "a"}, "a port from 1 to 65535, not \"h:0\""},
        {{"--controller", "h:70000", "--save-params", "a"}, "not \"h:70000\""},
        {{"--controller", "h:1", "--save-params", "a", "--load-params", "b"}, "give either"},
        {{"--controller", "h:1"}, "give either"},
        {{"--controller", "h:1", "--save-params", "a", "--dry-run"}, "--dry-run goes with"},
        {{"--controller", "h:1", "--save-params"}, "--save-params wants a value"},
        {{"--controller", "h:1", "--save-params", "a", "--timeout", "0"}, "seconds above 0"},
        {{"--controller", "h:1", "--save-params", "a", "--timeout", "nan"}, "seconds above 0"},
        {{"--controller", "h:1", "--save-params", "a", "--timeout=-nan"}, "seconds above 0"},
        {{"--controller", "h:1", "--save-params", "a", "--timeout", "inf"}, "seconds above 0"},
        {{"--controller", "h:1", "--save-params", "a", "--timeout", "-2"}, "seconds above 0"},
        {{"--controller", "h:1", "--save-params", "a", "-i/tmp/"}, "unexpected argument"},
    };
    // The same error string is reused, so each refused line has to write its own message over the
    // one before.
    for (const auto &c : refused) {
        EXPECT_FALSE(param_script::parseOptions(QStringList{"x"} + c.arguments, error));
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        // wanted() asks only whether the command line means a script run, not whether it is right.
        // It stays true for faulty lines, which then end with a message and do not open the
        // windows.
        EXPECT_TRUE(param_script::wanted(QStringList{"x"} + c.arguments));
    }
    // The console's own options start its windows.
    EXPECT_FALSE(param_script::wanted({"x", "-i/tmp/cfg/", "-d/tmp/doc"}));
}

// A controller stand-in that answers each request for the set as told.
struct FakeController : Peer {
    // WrongDigest and Set send the same text and differ only in the flag handed to answer().
    // Nothing takes the request and stays silent, and HangUp drops the connection on it.
    enum class Answer { WrongDigest, Nothing, HangUp, Set };
    // The handlers add to what Peer does: Peer supplies the socket and the received bytes, and
    // this type moves those bytes into its own buffers and replies to each request it finds there.
    explicit FakeController(Answer reply) {
        QObject::connect(&server, &QTcpServer::newConnection, [this, reply] {
            QTcpSocket *s = socket;
            if (!s)
                return;
            QObject::connect(s, &QTcpSocket::readyRead, [this, s, reply] {
                // The bytes go to two buffers and received is then emptied, so the next read does
                // not count them again. everything is for checks after the run, pending for
                // finding the next request.
                everything += received;
                pending += received;
                received.clear();
                // TCP may split a request or put other messages ahead of it, so the search runs
                // over all that came since the last one, not over a single read.
                if (!pending.contains(encodeParamRequest()))
                    return;
                // Without this the old request would match again at the next bytes and be answered
                // twice. Requests arriving together in one read count as one.
                pending.clear();
                ++requests;
                if (reply == Answer::HangUp)
                    s->abort();
                // HangUp and Nothing both end here, with the request already counted.
                if (reply != Answer::WrongDigest && reply != Answer::Set)
                    return;
                for (const QByteArray &packet :
                     answer("[Mount]\nName = North\nSlew_Rate = 4\n", reply == Answer::Set))
                    send(packet);
            });
        });
    }
    // Requests seen, answered or not; the failure cases compare it with the number of tries they
    // expect.
    int requests = 0;
    // It must never be cleared: parameterPackets() cuts it into messages from the first byte on
    // and would lose their borders.
    QByteArray everything; // all the console sent, in order
    QByteArray pending;    // what came since the last request
    // Every console message of the parameter text or its end that arrived: what was sent.
    int parameterPackets() const {
        int count = 0;
        // Messages are 20 bytes long, so the walk goes in steps of 20 and leaves out an incomplete
        // one at the end. With 50 bytes it looks at 0 and 20 and stops at 40.
        for (qsizetype at = 0; at + 20 <= everything.size(); at += 20) {
            const QByteArray message = everything.mid(at, 20);
            if (geT16(message, 2) == 4 && geT16(message, 4) != 1)
                ++count;
        }
        return count;
    }
};

// What one run inside the test process left behind: its status, the reason for it and the lines it
// printed.
struct TRun {
    int code = -1;
    QString reason;
    QStringList printed;
};

TRun runInProcess(Options options) {
    ctrl_session::CtrlSession session;
    session.scanPlan = nullptr;
    param_script::ParamScript script(options, session);
    TRun run;
    // Set before start(), so that a line printed at once is caught as well. The lambda writes into
    // the local run, which outlives the script's work here.
    script.print = [&](const QString &line) { run.printed << line; };
    script.start();
    // EXPECT and not ASSERT, since a fatal check cannot leave a function that returns a value.
    // After a timeout the result is still returned, and the caller's checks show how far the run
    // came.
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }, WAIT_MS));
    run.code = script.exitCode();
    run.reason = script.reason();
    return run;
}

} // namespace

TEST(ParamScript, EachFailureOfTheControllerHasItsStatusAndReason) {
    const QString file = mrtest::freshDir("script-failures") + "/set.txt";
    const struct {
        std::optional<FakeController::Answer> answer; // none: nobody listens
        int code;
        const char *reason;
        // How often the set must have been asked for: a damaged one 4 times before the script
        // gives up, while silence or a dropped link ends the run after a single request.
        int requests;
    } cases[] = {
        {FakeController::Answer::WrongDigest, ExitCode::Damaged, "digest never matched", 4},
        {FakeController::Answer::Nothing, ExitCode::Timeout, "timeout", 1},
        {FakeController::Answer::HangUp, ExitCode::LinkLost, "ended during the transfer", 1},
        {std::nullopt, ExitCode::Unreachable, "cannot reach the controller at 127.0.0.1:", 0},
    };
    for (const auto &c : cases) {
        std::optional<FakeController> peer;
        if (c.answer)
            peer.emplace(*c.answer);
        Options options;
        options.host = "127.0.0.1";
        options.port = peer ? peer->port() : closedPort();
        options.saveFile = file;
        options.timeoutMs = 1500;
        const TRun run = runInProcess(options);
        EXPECT_EQ(run.code, c.code) << c.reason;
        EXPECT_TRUE(run.reason.contains(c.reason)) << run.reason.toStdString();
        EXPECT_EQ(peer ? peer->requests : 0, c.requests) << c.reason;
        // All cases share this path, so a file left by any of them would also fail those that
        // follow.
        EXPECT_FALSE(QFileInfo::exists(file)) << "nothing is written from a failed transfer";
    }
}

// A file with good entries and one line the controller could not carry unchanged is refused
// whole: the controller gets no byte of any value, the good ones included.
TEST(ParamScript, AFileWithOneBadLineIsRefusedWholeAndNothingIsSent) {
    const QString folder = mrtest::freshDir("script-refused");
    const QByteArray good = "[Mount]\nSlew_Rate = 6\n";
    const struct {
        QByteArray file;
        const char *reason;
    } cases[] = {
        {good + "Name = So" + QByteArray(1, '\0') + "uth\n", "line 3: holds a control character"},
        {good + "Name = South\rSlew_Rate = 2\n", "line 3: holds a control character"},
        {good + "Name = S\xFF\xFEuth\n", "line 3: not UTF-8 text"},
        {good + "Name = " + QByteArray(300, 'S') + "\n", "line 3: a value of 300 characters"},
        {good + "Name South\n", "line 3: neither a [section]"},
        {"", "it holds no \"name = value\" entry"},
        {"# only a comment\n[Mount]\n", "it holds no \"name = value\" entry"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        FakeController peer(FakeController::Answer::Set);
        const QString file = folder + "/set.txt";
        ASSERT_TRUE(mrtest::writeFile(file, c.file));
        Options options;
        options.host = "127.0.0.1";
        options.port = peer.port();
        options.loadFile = file;
        options.timeoutMs = 5000;
        const TRun run = runInProcess(options);
        QTest::qWait(100); // anything on its way arrives
        EXPECT_EQ(run.code, ExitCode::FileError);
        // The message has to name the file before its reason, also for files whose lines are sound
        // but hold no entry.
        EXPECT_TRUE(run.reason.startsWith(file + " is no parameter set: "))
            << run.reason.toStdString();
        EXPECT_TRUE(run.reason.contains(c.reason)) << run.reason.toStdString();
        EXPECT_EQ(peer.parameterPackets(), 0);
        EXPECT_EQ(run.printed, QStringList()) << "no difference is listed either";
    }
}

// ---------------------------------------------------------------------------------------------
// The program against the simulator

namespace {

// The same for the program run as a process: the exit status and both of its output streams, kept
// apart because reports and errors go to different ones.
struct TCli {
    int code = -1;
    QString out;
    QString err;
};

// Gives each test a work folder and a separate home, and runs the built program with its options.
// The tests start their own simulators, as each needs another set.
class ParamScriptProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Both programs are separate build targets. GTEST_SKIP leaves SetUp and keeps the test
        // body from running, so no test goes on with empty folders.
        if (!QFileInfo(program()).isExecutable() ||
            !QFileInfo(mrtest::TSimProcess::program()).isExecutable())
            GTEST_SKIP() << "mountrix_remote and mountrix_sim are not built";
        folder = mrtest::freshDir("script-program");
        // Kept apart from the work folder: the files a test makes must not show up when it checks
        // that the home stayed empty.
        home = mrtest::freshDir("script-home");
    }
    static QString program() { return QCoreApplication::applicationDirPath() + "/mountrix_remote"; }

    // The program with the options, in a home of its own and without any window system: the
    // windows' toolkit would end it at once.
    TCli run(const QStringList &arguments, bool asNobody = false) {
        QProcess process;
        // Root enters every folder: a user who may not is needed to see a refusal.
        if (asNobody && ::geteuid() == 0)
            process.setChildProcessModifier([] {
                // This runs in the child before the program starts. The group has to go first,
                // because a process that has given up root may no longer change it. If either call
                // fails, status 99 ends the child, so the program never runs with root's rights by
                // mistake.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        // A full environment is built and then trimmed, so the display variables of the desktop
        // the tests run on do not reach the program.
        QProcessEnvironment env = mrtest::environmentWithHome(home);
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(env);
        process.start(program(), arguments);
        // QProcess collects both streams while it waits, so they can be read in full afterwards
        // and a long output does not block the program.
        EXPECT_TRUE(process.waitForFinished(WAIT_MS));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // Only the options that name the controller; the callers append what to do with it.
    QStringList controller(quint16 port) const {
        return {"--controller", QStringLiteral("127.0.0.1:%1").arg(port)};
    }

    QString folder;
    QString home;
};

} // namespace

TEST_F(ParamScriptProgram, BackupAndRestoreAcrossASimulatorRestart) {
    // Declared outside the inner block: the first simulator ends with that block, and the backup
    // is all that is carried over to the second one.
    const QString backup = folder + "/backup.txt";
    {
        // A simulator whose set was changed from its defaults.
        ASSERT_TRUE(mrtest::writeFile(folder + "/first.ini",
                                      "[Mount]\r\nName = \"Observatory \\\"North\\\"; pier 2\"\r\n"
                                      "Slew_Rate = 6\r\n[Limits]\r\nSun_Check = False\r\n"
                                      "Sun_Limit = 20\r\n"));
        mrtest::TSimProcess sim(folder + "/first.ini");
        ASSERT_NE(sim.port, 0);
        // The set read here differs from the defaults in four values, which are the four the later
        // dry run has to find.
        const TCli saved = run(controller(sim.port) + QStringList{"--save-params", backup});
        EXPECT_EQ(saved.code, 0) << saved.err.toStdString();
        EXPECT_EQ(saved.out, QStringLiteral("12 parameters of 127.0.0.1:%1 saved in %2 (digest "
                                            "checked)\n")
                                 .arg(sim.port)
                                 .arg(backup));
    }
    const QByteArray file = mrtest::readFile(backup);
    // The name holds quotes and a semicolon, both special in an ini file. The simulator's file had
    // to escape them, while the saved set carries the bare value, with CR LF at the line ends.
    EXPECT_TRUE(file.contains("\r\nName = Observatory \"North\"; pier 2\r\nSlew_Rate = 6\r\n"));
    EXPECT_TRUE(file.contains("\r\nSun_Check = False\r\nSun_Limit = 20\r\n"));

    // Restarted with its defaults: a dry run tells and changes nothing.
    mrtest::TSimProcess sim(folder + "/second.ini");
    // Port 0 would mean that the simulator did not come up, and every run below would then fail
    // for the wrong reason.
    ASSERT_NE(sim.port, 0);
    const TCli dry = run(controller(sim.port) + QStringList{"--load-params", backup, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
    // Only the values that differ are listed, the controller's on the left and the file's on the
    // right. The other 8 of the 12 are equal and get no line.
    EXPECT_EQ(dry.out, QStringLiteral("Name: Mountrix simulator; German equatorial mount -> "
                                      "Observatory \"North\"; pier 2\n"
                                      "Slew_Rate: 4 -> 6\n"
                                      "Sun_Check: True -> False\n"
                                      "Sun_Limit: 15 -> 20\n"
                                      "4 values of %1 differ from the controller's set\n"
                                      "Dry run: nothing sent\n")
                           .arg(backup));
    EXPECT_FALSE(QFileInfo::exists(folder + "/second.ini")) << "the simulator took no edit";

    // The same command without --dry-run. It succeeds only if the controller's set, read again
    // after sending, holds the values.
    const TCli restored = run(controller(sim.port) + QStringList{"--load-params", backup});
    EXPECT_EQ(restored.code, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.endsWith(
        "4 values sent; the controller's set holds them now (digest checked)\n"))
        << restored.out.toStdString();
    EXPECT_EQ(restored.err, "");
    const TCli again =
        run(controller(sim.port) + QStringList{"--save-params", folder + "/again.txt"});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    // Byte for byte the same as the first backup, so nothing is lost or changed in form on the way
    // out and back, the quoted name included.
    EXPECT_EQ(mrtest::readFile(folder + "/again.txt"), file);
    // A second restore finds nothing to send.
    const TCli nothing = run(controller(sim.port) + QStringList{"--load-params", backup});
    // Having nothing to send is a success with status 0, so a script may repeat a restore without
    // harm.
    EXPECT_EQ(nothing.code, 0) << nothing.err.toStdString();
    EXPECT_TRUE(nothing.out.startsWith("The controller's set holds every value of"));

    // No setting of the console was read or written: its home stays empty.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// One simulator serves all the cases in turn. Only the first one gets values through to it, so the
// set saved at the end shows what that partial restore left.
TEST_F(ParamScriptProgram, ASetTheSimulatorRefusesInPartAndEachOtherFailure) {
    mrtest::TSimProcess sim(folder + "/sim.ini");
    ASSERT_NE(sim.port, 0);
    const QString refused = folder + "/refused.txt";
    // Three entries with three fates: Sun_Limit is known but 120 is not taken, Horizon is taken,
    // and Shutter is not known to the controller and therefore not sent.
    ASSERT_TRUE(mrtest::writeFile(refused, "[Limits]\nSun_Limit = 120\nHorizon = 5\n"
                                           "[Dome]\nShutter = Open\n"));
    const QString damaged = folder + "/damaged.txt";
    // The second line lacks its equals sign, so the whole file is refused and its number is named.
    ASSERT_TRUE(mrtest::writeFile(damaged, "[Limits]\nSun_Limit 20\n"));

    const struct {
        QStringList arguments;
        int code;
        QString err;
    } cases[] = {
        {controller(sim.port) + QStringList{"--load-params", refused}, ExitCode::NotTaken,
         "the controller did not take 1 value: Sun_Limit = 120 (it has 15); not known to the "
         "controller, not sent: Shutter"},
        {controller(closedPort()) +
             QStringList{"--save-params", folder + "/x.txt", "--timeout", "1"},
         ExitCode::Unreachable, "cannot reach the controller at 127.0.0.1:"},
        {controller(sim.port) + QStringList{"--load-params", folder + "/missing.txt"},
         ExitCode::FileError, folder + "/missing.txt does not exist"},
        {controller(sim.port) + QStringList{"--load-params", damaged}, ExitCode::FileError,
         damaged + " is no parameter set: line 2: neither a [section]"},
        {controller(sim.port) + QStringList{"--save-params", folder + "/no/such/x.txt"},
         ExitCode::FileError, "the folder " + folder + "/no/such does not exist"},
        {QStringList{"--save-params", folder + "/x.txt"}, ExitCode::Usage,
         "--controller HOST:PORT is missing"},
    };
    for (const auto &c : cases) {
        const TCli cli = run(c.arguments);
        EXPECT_EQ(cli.code, c.code) << cli.err.toStdString();
        EXPECT_TRUE(cli.err.startsWith("mountrix_remote: ")) << cli.err.toStdString();
        EXPECT_TRUE(cli.err.contains(c.err)) << cli.err.toStdString();
        // A single newline means a single message, which a calling script can log as one line.
        EXPECT_EQ(cli.err.count('\n'), 1) << "one line: " << cli.err.toStdString();
    }
    // What the simulator took of the set it refused in part.
    const TCli now = run(controller(sim.port) + QStringList{"--save-params", folder + "/now.txt"});
    EXPECT_EQ(now.code, 0) << now.err.toStdString();
    const QByteArray set = mrtest::readFile(folder + "/now.txt");
    // The values are taken one by one: the refusal of Sun_Limit does not undo Horizon, and
    // Sun_Limit keeps the 15 it had.
    EXPECT_TRUE(set.contains("\r\nHorizon = 5\r\n")) << set.toStdString();
    EXPECT_TRUE(set.contains("\r\nSun_Limit = 15\r\n"));
    EXPECT_FALSE(set.contains("Shutter"));
}

// A save replaces only a regular file (or the file a symbolic link names): a FIFO, a device
// node or a folder at the target is refused before the controller is asked, and stays as it
// was. A file that cannot be read names its real cause, and every name printed has its
// control characters escaped.
TEST_F(ParamScriptProgram, FilesThatCannotTakeOrGiveTheSetAreRefusedWithTheirCause) {
    // The simulator must be up although nearly every case is refused: with no one listening, a
    // missing check on the file would be hidden behind a connection error.
    mrtest::TSimProcess sim(folder + "/sim.ini");
    ASSERT_NE(sim.port, 0);
    const QString fifo = folder + "/fifo";
    // Opening a FIFO waits for someone at its other end, so a program that did not look at the
    // kind of file first could hang until WAIT_MS.
    ASSERT_TRUE(mrtest::makeFifo(fifo));
    const QString device = folder + "/null";
    const bool haveDevice =
        ::mknod(device.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) == 0; // needs root
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    const QString locked = folder + "/locked";
    ASSERT_TRUE(mrtest::writeFile(locked + "/set.txt", "[Mount]\nSlew_Rate = 6\n"));
    // Without any permission on the folder the file inside cannot even be looked up, though its
    // own rights are in order. The program must report that cause and not claim that the file is
    // missing.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // An escape sequence and a line break in a file name: printed raw, they would act on the
    // terminal and split the message in two. The expected texts show them as \x1b and \x0a.
    const QString odd = folder + "/no\x1b[2J\nsuch.txt";

    const struct {
        QStringList arguments;
        QString err;
        // Only the two cases on the locked folder set this, as root would pass its permissions.
        // The others run as the user of the tests.
        bool asNobody = false;
    } cases[] = {
        {{"--save-params", fifo}, "cannot save in " + fifo + ": it is a FIFO, not a regular file"},
        {{"--save-params", device}, "cannot save in " + device + ": it is a device, not a regular"},
        {{"--save-params", folder + "/sub"}, "it is a folder, not a regular file"},
        {{"--load-params", fifo}, fifo + " is not a regular file"},
        {{"--load-params", locked + "/set.txt"}, " cannot be read (Permission denied)", true},
        {{"--save-params", locked + "/set.txt"}, "cannot be reached (Permission denied)", true},
        {{"--load-params", odd}, folder + "/no\\x1b[2J\\x0asuch.txt does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Where the node could not be made, the path does not exist and the case would test
        // something else, so it is left out.
        if (c.arguments.contains(device) && !haveDevice)
            continue;
        const TCli cli = run(controller(sim.port) + c.arguments, c.asNobody);
        EXPECT_EQ(cli.code, ExitCode::FileError) << cli.err.toStdString();
        EXPECT_TRUE(cli.err.contains(c.err)) << cli.err.toStdString();
        EXPECT_EQ(cli.err.count('\n'), 1) << "one line: " << cli.err.toStdString();
        // Looks at the whole message, so the raw byte may not appear in any part of it, not just
        // in the place the fragment covers.
        EXPECT_FALSE(cli.err.contains('\x1b'));
    }
    struct stat st {};
    // The refusals above must have left the targets alone: a save that replaced its target by a
    // new file would have turned the FIFO into a regular one.
    EXPECT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (haveDevice) {
        EXPECT_EQ(::stat(device.toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_TRUE(QFileInfo(folder + "/sub").isDir());
    // An empty folder also shows that no temporary file was left beside or in place of the set.
    EXPECT_EQ(QDir(folder + "/sub").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    // Given back so that the folder can be entered and deleted again; otherwise an ordinary user
    // could not clear it away.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));

    // Saved under a name with control characters, the name is printed escaped.
    const TCli saved = run(controller(sim.port) + QStringList{"--save-params", odd});
    EXPECT_EQ(saved.code, 0) << saved.err.toStdString();
    EXPECT_TRUE(
        saved.out.endsWith("saved in " + folder + "/no\\x1b[2J\\x0asuch.txt (digest checked)\n"))
        << saved.out.toStdString();
    // Only the printed name is escaped. The file on disk bears the raw one, just as it was given.
    EXPECT_TRUE(QFileInfo(odd).isFile());
}

// Values differ when they differ in letter case: such a value is listed and sent, and the
// controller holds it afterwards.
TEST_F(ParamScriptProgram, AValueThatDiffersOnlyInLetterCaseIsListedAndSent) {
    // A simulator with its defaults, whose name is the mixed-case text on the left of the expected
    // line.
    mrtest::TSimProcess sim(folder + "/sim.ini");
    ASSERT_NE(sim.port, 0);
    const QString file = folder + "/upper.txt";
    // The key is in capitals as well, but names of parameters match in any case. Slew_Rate equals
    // the default 4, so only the name may count as a difference.
    ASSERT_TRUE(mrtest::writeFile(file, "[Mount]\nNAME = MOUNTRIX SIMULATOR; GERMAN EQUATORIAL "
                                        "MOUNT\nSlew_Rate = 4\n"));
    const TCli loaded = run(controller(sim.port) + QStringList{"--load-params", file});
    EXPECT_EQ(loaded.code, 0) << loaded.err.toStdString();
    // The line shows the parameter as the controller spells it, Name, and not as the file does.
    EXPECT_TRUE(loaded.out.startsWith("Name: Mountrix simulator; German equatorial mount -> "
                                      "MOUNTRIX SIMULATOR; GERMAN EQUATORIAL MOUNT\n"
                                      "1 value of "))
        << loaded.out.toStdString();
    // The digest check at the end covers the new spelling, so a controller that kept the old
    // letters could not give this line.
    EXPECT_TRUE(loaded.out.endsWith("1 value sent; the controller's set holds them now (digest "
                                    "checked)\n"))
        << loaded.out.toStdString();
    const TCli now = run(controller(sim.port) + QStringList{"--save-params", folder + "/now.txt"});
    EXPECT_EQ(now.code, 0) << now.err.toStdString();
    // A fresh save reads the value back from the controller: the capitals arrived, and the key is
    // still spelled Name.
    EXPECT_TRUE(mrtest::readFile(folder + "/now.txt")
                    .contains("\r\nName = MOUNTRIX SIMULATOR; GERMAN EQUATORIAL MOUNT\r\n"));
}
