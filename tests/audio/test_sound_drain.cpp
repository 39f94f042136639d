// Alert sounds are heard to their end. A private sound server (PulseAudio with a null sink, the
// server that desktops run or emulate) is started by the test and its sink is recorded while
// the sound table plays: every sample of the sound must reach the recording, the last ones
// included, and the output must be let go afterwards. Skipped where PulseAudio is not installed
// (scripts/deps.sh installs it).
#include "frame/le_bytes.h"
#include "frame/sound.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

constexpr int RATE = 22050; // frames per second
constexpr int TAIL_MS = 40; // the sound's last part, of an amplitude of its own
constexpr qint16 BODY = 12000;
constexpr qint16 TAIL = 6000;

// A mono 16-bit square wave of the given length (100 samples a period), whose last TAIL_MS
// have the amplitude TAIL and the rest BODY: what is counted of each in the recording tells
// whether the end was heard.
QByteArray toneWav(int frames) {
    const int tailFrames = RATE * TAIL_MS / 1000;
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const qint16 amplitude = i >= frames - tailFrames ? TAIL : BODY;
        le_bytes::write16(pcm, i * 2, quint16((i / 50) % 2 ? amplitude : -amplitude));
    }
    QByteArray header(44, '\0');
    header.replace(0, 4, "RIFF");
    le_bytes::write32(header, 4, quint32(36 + pcm.size()));
    header.replace(8, 8, "WAVEfmt ");
    le_bytes::write32(header, 16, 16);
    le_bytes::write16(header, 20, 1); // integer PCM
    le_bytes::write16(header, 22, 1); // one channel
    le_bytes::write32(header, 24, RATE);
    le_bytes::write32(header, 28, RATE * 2);
    le_bytes::write16(header, 32, 2);
    le_bytes::write16(header, 34, 16);
    header.replace(36, 4, "data");
    le_bytes::write32(header, 40, quint32(pcm.size()));
    return header + pcm;
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return condition();
}

// A PulseAudio server of this test's own, on a socket in the private home, with one null sink
// "rec" whose monitor is recorded; nothing else of the machine's sound is touched.
class SoundServer {
public:
    SoundServer() : dir(mrtest::freshDir("pulse")), socket(dir + "/native") {
        server.setProgram(QStandardPaths::findExecutable("pulseaudio"));
        server.setArguments(
            {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-L",
             QStringLiteral("module-null-sink sink_name=rec rate=%1 channels=1").arg(RATE), "-L",
             "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", dir + "/runtime");
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
    }
    ~SoundServer() {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished();
    }
    bool ready() {
        return waitFor([&] { return QFile::exists(socket); }, 10000) &&
               server.state() == QProcess::Running;
    }
    QString address() const { return "unix:" + socket; }
    QString log() { return QString::fromLocal8Bit(server.readAll()); }

    const QString dir;
    const QString socket;

private:
    QProcess server;
};

// parec on the sink's monitor, raw samples into a file, until stop().
class Recording {
public:
    Recording(const SoundServer &server, const QString &file) : file(file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", server.address());
        parec.setProcessEnvironment(env);
        parec.setStandardOutputFile(file);
        parec.start(QStandardPaths::findExecutable("parec"),
                    {"-d", "rec.monitor", "--format=s16le", "--channels=1",
                     QStringLiteral("--rate=%1").arg(RATE), "--raw", "--latency-msec=20"});
        pactl.setProcessEnvironment(env);
    }
    // The server lists the recording stream once it runs.
    bool running() {
        return waitFor(
            [&] {
                pactl.start(QStandardPaths::findExecutable("pactl"),
                            {"list", "short", "source-outputs"});
                pactl.waitForFinished(5000);
                return !pactl.readAllStandardOutput().trimmed().isEmpty();
            },
            10000);
    }
    // Ends the recording (SIGINT lets parec write out what it holds); the samples.
    QList<qint16> stop() {
        ::kill(pid_t(parec.processId()), SIGINT);
        if (!parec.waitForFinished(5000))
            parec.kill();
        parec.waitForFinished();
        const QByteArray bytes = mrtest::readFile(file);
        QList<qint16> samples;
        for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
            samples << qint16(le_bytes::read16(bytes, at));
        return samples;
    }

private:
    const QString file;
    QProcess parec;
    QProcess pactl;
};

int countOf(const QList<qint16> &samples, qint16 amplitude) {
    int n = 0;
    for (qint16 s : samples)
        n += qAbs(qAbs(int(s)) - amplitude) <= 2 ? 1 : 0;
    return n;
}

} // namespace

TEST(SoundServer, EverySoundIsHeardToItsEnd) {
    for (const char *tool : {"pulseaudio", "parec", "pactl"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
    SoundServer server;
    ASSERT_TRUE(server.ready()) << server.log().toStdString();
    // Read by the audio output's first connection, which comes with the first sound.
    const mrtest::ScopedEnv pulse("PULSE_SERVER", server.address().toUtf8());

    const int tailFrames = RATE * TAIL_MS / 1000;
    // The length of an alert chime and of a longer tone (seconds).
    for (const double seconds : {0.45, 2.0}) {
        SCOPED_TRACE(seconds);
        const int frames = int(seconds * RATE);
        const QString wav = server.dir + QStringLiteral("/tone%1.wav").arg(frames);
        ASSERT_TRUE(mrtest::writeFile(wav, toneWav(frames)));
        sound::TSound table;
        table.ADD("Lock_Sound", wav);

        Recording recording(server, server.dir + QStringLiteral("/heard%1.raw").arg(frames));
        ASSERT_TRUE(recording.running());
        table.PLAY("Lock_Sound");
        ASSERT_TRUE(table.playing());
        // The output is let go once the sound has been heard, and not long after.
        const int generousMs = int(seconds * 1000) + 5000;
        EXPECT_TRUE(waitFor([&] { return !table.playing(); }, generousMs));
        waitFor([] { return false; }, 200); // what the server still sends reaches the file
        const QList<qint16> heard = recording.stop();

        // Every sample of the end, and of the rest all but what a sink waking up from idle may
        // swallow at the very start (some 20 ms).
        EXPECT_EQ(countOf(heard, TAIL), tailFrames) << server.log().toStdString();
        EXPECT_GE(countOf(heard, BODY), frames - tailFrames - RATE * 30 / 1000);
        EXPECT_LE(countOf(heard, BODY), frames - tailFrames);
    }
}
