// The sound table: WAV images in memory, exact-name lookup, starts in order, silence for a
// missing file, files that cannot be sounds named, and the WAV reader that feeds the audio
// output.
#include "frame/le_bytes.h"
#include "frame/sound.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString DATA = QStringLiteral(MR_SOURCE_DIR "/data/");

// A RIFF/WAVE image: a fmt chunk (tag, channels, rate, bits) and a data chunk whose size
// field may claim more than it holds.
QByteArray wav(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray &data,
               quint32 claimed = 0) {
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        le_bytes::write32(b, 0, v);
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        le_bytes::write16(b, 0, v);
        return b;
    };
    const quint16 align = quint16(channels * bits / 8);
    QByteArray fmt =
        le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt;
    body += QByteArray("LIST") + le32(3) + "abc" + '\0'; // an odd chunk with its pad byte
    body += QByteArray("data") + le32(claimed ? claimed : quint32(data.size())) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

} // namespace

TEST(Wav, ShippedAlertSoundsAreReadable) {
    for (const char *name :
         {"ding.wav", "Windows XP Hardware Fail.wav", "Windows XP Battery Critical.wav"}) {
        const QByteArray image = mrtest::readFile(DATA + name);
        sound::TPcmFormat format;
        QByteArray pcm;
        ASSERT_TRUE(sound::parseWav(image, format, pcm)) << name;
        EXPECT_EQ(format.sample, sound::TPcmFormat::TSample::INT16);
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(format.sampleRate, 22050);
        EXPECT_GT(pcm.size(), 22050 / 4) << name; // a few tenths of a second
    }
}

TEST(Wav, FormatsAndDamagedImages) {
    const QByteArray samples(8, '\x10');
    sound::TPcmFormat format;
    QByteArray pcm;
    ASSERT_TRUE(sound::parseWav(wav(1, 2, 8000, 8, samples), format, pcm));
    EXPECT_EQ(format.sample, sound::TPcmFormat::TSample::UINT8);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(pcm, samples);
    ASSERT_TRUE(sound::parseWav(wav(3, 1, 48000, 32, samples), format, pcm));
    EXPECT_EQ(format.sample, sound::TPcmFormat::TSample::FLOAT);
    // A data chunk that claims more than the file holds is cut to the whole frames present.
    ASSERT_TRUE(sound::parseWav(wav(1, 2, 8000, 16, QByteArray(7, 'x'), 4000), format, pcm));
    EXPECT_EQ(pcm.size(), 4);

    const QByteArray refused[] = {
        {},
        "RIFF",
        QByteArray("RIFF\x04\0\0\0WAVE", 12),  // no chunks
        wav(1, 1, 8000, 24, samples),          // 24-bit samples
        wav(2, 1, 8000, 4, samples),           // compressed
        wav(1, 0, 8000, 16, samples),          // no channels
        wav(1, 1, 8000, 16, {}),               // no samples
        wav(1, 1, 8000, 16, samples).left(30), // cut inside the fmt chunk
        wav(1, 1, 8000, 16, samples).replace(8, 4, "AVI "),
    };
    for (const QByteArray &image : refused) {
        pcm = "untouched";
        EXPECT_FALSE(sound::parseWav(image, format, pcm)) << image.toHex().toStdString();
        EXPECT_EQ(pcm, "untouched");
    }
}

TEST(SoundTable, PlaysEveryEntryOfTheExactNameAndStaysSilentWithoutAFile) {
    QStringList started;
    QList<int> sizes;
    sound::TSound table;
    table.onStart = [&](const QString &name, const QByteArray &image) {
        started << name;
        sizes << int(image.size());
    };
    table.ADD("Sun_Sound", DATA + "Windows XP Battery Critical.wav");
    table.ADD("Lock_Sound", mrtest::homeDir() + "/missing.wav");
    table.ADD("Sun_Sound", DATA + "ding.wav");
    ASSERT_EQ(table.LIST.size(), 3);
    EXPECT_GT(table.LIST[0].SOUND.size(), 0);
    EXPECT_TRUE(table.LIST[1].SOUND.isEmpty());

    QElapsedTimer clock;
    clock.start();
    table.PLAY("sun_sound"); // names are compared exactly
    table.PLAY("Horizon_Sound");
    EXPECT_TRUE(started.isEmpty());
    table.PLAY("Sun_Sound"); // both entries, in order; the second replaces the first
    EXPECT_EQ(started, (QStringList{"Sun_Sound", "Sun_Sound"}));
    EXPECT_EQ(sizes[1], table.LIST[2].SOUND.size());
    // The empty entry stops whatever plays and plays nothing.
    table.PLAY("Lock_Sound");
    EXPECT_FALSE(table.playing());
    // Playing never waits for the sound (here there may be no audio device at all).
    EXPECT_LT(clock.elapsed(), 5000);
}

// The audio output is a module beside the program, loaded by the first sound that plays: it
// must be there, load, and start a sound without blocking whether or not a device exists.
TEST(SoundTable, TheAudioOutputModuleLoadsBesideTheProgram) {
    const std::unique_ptr<sound::TAudioOutput> output = sound::loadAudioOutput();
    ASSERT_TRUE(output);
    sound::TPcmFormat format;
    QByteArray pcm;
    ASSERT_TRUE(sound::parseWav(mrtest::readFile(DATA + "ding.wav"), format, pcm));
    output->start(format, pcm);
    output->stop();
    EXPECT_FALSE(output->playing());
}

TEST(SoundTable, OnlyRegularFilesOfAtMostTheLimitAreLoadedAndTheOthersAreNamed) {
    // /dev/zero once exhausted the memory, a FIFO blocked the start for ever.
    const QString dir = mrtest::freshDir("sounds");
    const QString fifo = dir + "/fifo.wav";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir + "/huge.wav";
    const QString largest = dir + "/largest.wav";
    for (const auto &[path, size] : {std::pair{huge, sound::TSound::MAX_SOUND_BYTES + 1},
                                     std::pair{largest, sound::TSound::MAX_SOUND_BYTES}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    sound::TSound table;
    struct Case {
        QString file, why;
    };
    for (const Case &c :
         {Case{"/dev/zero", "is not a regular file"}, Case{fifo, "is not a regular file"},
          Case{dir, "is not a regular file"}, Case{huge, "is larger than 4 MB"}}) {
        const QString message = table.ADD("Sun_Sound", c.file);
        EXPECT_EQ(message,
                  "The sound Sun_Sound cannot be used: the file " + c.file + " " + c.why + ".");
        EXPECT_TRUE(table.LIST.last().SOUND.isEmpty()) << c.file.toStdString();
    }
    EXPECT_EQ(table.ADD("Lock_Sound", largest), QString());
    EXPECT_EQ(table.LIST.last().SOUND.size(), sound::TSound::MAX_SOUND_BYTES);
    // A missing file stays a silent entry without a word, as it always was.
    EXPECT_EQ(table.ADD("Horizon_Sound", dir + "/missing.wav"), QString());
    EXPECT_EQ(table.LIST.size(), 6);
}
