/*
 * Plays named WAV images through an audio output that is loaded on demand from a shared library.
 * ADD reads a file into LIST, and PLAY hands each matching entry to start, which stops the current
 * sound, decodes the image with parseWav and passes the samples on. The output is fetched at most
 * once per TSound and may stay null, so each use of it is guarded. Failure to load it is reported
 * on standard error, whereas unusable sound files are reported through ADD's return value.
 */
#include "sound.h"

#include "le_bytes.h"
#include "safe_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace sound {

namespace {

constexpr quint16 WAVE_PCM = 1;
constexpr quint16 WAVE_FLOAT = 3;
constexpr quint16 WAVE_EXTENSIBLE = 0xFFFE;

} // namespace

// Walks the RIFF chunks from byte 12 on, skipping unknown ones, until the first data chunk ends
// the search. FORMAT and PCM are assigned only at that point, so a false result leaves the
// caller's values alone.
bool parseWav(const QByteArray &IMAGE, TPcmFormat &FORMAT, QByteArray &PCM) {
    if (IMAGE.size() < 12 || !IMAGE.startsWith("RIFF") || IMAGE.mid(8, 4) != "WAVE")
        return false;
    TPcmFormat format;
    bool haveFormat = false;
    qsizetype at = 12;
    // A chunk header takes 8 bytes, an id and a little-endian length, and both must lie inside the
    // image before they are read.
    while (at + 8 <= IMAGE.size()) {
        const QByteArray id = IMAGE.mid(at, 4);
        const quint32 size = le_bytes::read32(IMAGE, at + 4);
        const qsizetype body = at + 8;
        const qsizetype available = IMAGE.size() - body;
        if (id == "fmt ") {
            // The declared length and the bytes really present are tested separately, because a
            // truncated file can announce more than it holds.
            if (size < 16 || available < 16)
                return false;
            quint16 tag = le_bytes::read16(IMAGE, body);
            const quint16 channels = le_bytes::read16(IMAGE, body + 2);
            const quint32 rate = le_bytes::read32(IMAGE, body + 4);
            const quint16 bits = le_bytes::read16(IMAGE, body + 14);
            if (tag == WAVE_EXTENSIBLE) {
                // The sub-format GUID begins with the plain format tag.
                if (size < 40 || available < 40)
                    return false;
                // Replacing the tag here lets the sample checks below treat extensible and plain
                // files alike. 16-bit PCM in an extensible header ends up as INT16.
                tag = le_bytes::read16(IMAGE, body + 24);
            }
            if (channels == 0 || channels > 8 || rate == 0 || rate > 384000)
                return false;
            format.channels = channels;
            format.sampleRate = int(rate);
            using TSample = TPcmFormat::TSample;
            if (tag == WAVE_PCM && bits == 8)
                format.sample = TSample::UINT8;
            else if (tag == WAVE_PCM && bits == 16)
                format.sample = TSample::INT16;
            else if (tag == WAVE_PCM && bits == 32)
                format.sample = TSample::INT32;
            else if (tag == WAVE_FLOAT && bits == 32)
                format.sample = TSample::FLOAT;
            else
                return false;
            haveFormat = true;
        } else if (id == "data") {
            // Samples cannot be interpreted without a format, so a data chunk ahead of the fmt
            // chunk is refused.
            if (!haveFormat)
                return false;
            const qsizetype frame = format.bytesPerFrame();
            qsizetype length = qMin<qsizetype>(size, available);
            // With 4-byte frames, 1003 available bytes are cut to 1000; fewer than 4 leave nothing
            // and the image is refused.
            length -= length % frame; // whole frames only
            if (length <= 0)
                return false;
            FORMAT = format;
            PCM = IMAGE.mid(body, length);
            return true;
        }
        // Chunks are padded to an even length.
        at = body + qsizetype(size) + (size & 1);
    }
    return false;
}

std::unique_ptr<TAudioOutput> loadAudioOutput() {
    using TCreate = TAudioOutput *(*)();
    const QString folder = QCoreApplication::applicationDirPath();
    // Built: beside the program. Installed: bin/ beside the package's library folder.
    const QString candidates[] = {
        folder + QStringLiteral("/libmountrix_audio.so"),
        QDir::cleanPath(folder + QStringLiteral("/../" MR_AUDIO_DIR "/libmountrix_audio.so"))};
    QString why;
    for (const QString &file : candidates) {
        if (!QFileInfo::exists(file))
            continue;
        // The QLibrary object may go out of scope on return: without an explicit unload the module
        // stays mapped, and the created object's code with it.
        QLibrary module(file);
        if (const auto create = reinterpret_cast<TCreate>(module.resolve(MR_AUDIO_OUTPUT_ENTRY)))
            return std::unique_ptr<TAudioOutput>(create());
        // Reached when the file exists but could not be loaded or lacks the entry point. The next
        // candidate is still tried, and the last failure is the one reported.
        why = module.errorString();
    }
    if (why.isEmpty())
        why = QStringLiteral("no %1 beside the program").arg(candidates[0]);
    std::fprintf(stderr, "mountrix_remote: no sound output: %s\n", qPrintable(why));
    return nullptr;
}

TSound::TSound(QObject *parent) : QObject(parent) {}

TSound::~TSound() = default;

QString TSound::ADD(const QString &SOUND_NAME, const QString &SOUND_FILE) {
    TSOUNDLIST entry;
    entry.NAME = SOUND_NAME;
    QString why;
    const safe_file::TReadResult read =
        safe_file::readFile(SOUND_FILE, MAX_SOUND_BYTES, entry.SOUND, &why);
    // The entry is added whatever the read gave, so PLAY still finds the name and a silent entry
    // still stops the running sound.
    LIST.append(entry);
    if (read == safe_file::TReadResult::OK || read == safe_file::TReadResult::MISSING)
        return QString();
    return QStringLiteral("The sound %1 cannot be used: the file %2 %3.")
        .arg(SOUND_NAME, SOUND_FILE, why);
}

void TSound::PLAY(const QString &SOUND_NAME) {
    for (const TSOUNDLIST &entry : std::as_const(LIST)) {
        if (entry.NAME == SOUND_NAME)
            start(entry);
    }
}

bool TSound::playing() const {
    return output && output->playing();
}

void TSound::start(const TSOUNDLIST &ENTRY) {
    // The callback runs even for images that turn out to be unplayable and on machines without an
    // output.
    if (onStart)
        onStart(ENTRY.NAME, ENTRY.SOUND);
    // Stopping comes before parsing, so that an image without samples also ends the previous
    // sound.
    if (output)
        output->stop();
    TPcmFormat format;
    QByteArray pcm;
    if (!parseWav(ENTRY.SOUND, format, pcm))
        return; // an empty or unreadable image only stops the sound
    if (!outputLoaded) {
        outputLoaded = true; // tried once: a module that is missing stays missing
        output = loadAudioOutput();
    }
    if (output)
        output->start(format, pcm);
}

} // namespace sound
