#include "sound.h"

#include "le_bytes.h"
#include "safe_file.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace sound {

namespace {

constexpr quint16 WAVE_PCM = 1;
constexpr quint16 WAVE_FLOAT = 3;
constexpr quint16 WAVE_EXTENSIBLE = 0xFFFE;

} // namespace

bool PARSE_WAV(const QByteArray &IMAGE, QAudioFormat &FORMAT, QByteArray &PCM) {
    if (IMAGE.size() < 12 || !IMAGE.startsWith("RIFF") || IMAGE.mid(8, 4) != "WAVE")
        return false;
    QAudioFormat format;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= IMAGE.size()) {
        const QByteArray id = IMAGE.mid(at, 4);
        const quint32 size = le_bytes::read32(IMAGE, at + 4);
        const qsizetype body = at + 8;
        const qsizetype available = IMAGE.size() - body;
        if (id == "fmt ") {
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
                tag = le_bytes::read16(IMAGE, body + 24);
            }
            if (channels == 0 || channels > 8 || rate == 0 || rate > 384000)
                return false;
            format.setChannelCount(channels);
            format.setSampleRate(int(rate));
            if (tag == WAVE_PCM && bits == 8)
                format.setSampleFormat(QAudioFormat::UInt8);
            else if (tag == WAVE_PCM && bits == 16)
                format.setSampleFormat(QAudioFormat::Int16);
            else if (tag == WAVE_PCM && bits == 32)
                format.setSampleFormat(QAudioFormat::Int32);
            else if (tag == WAVE_FLOAT && bits == 32)
                format.setSampleFormat(QAudioFormat::Float);
            else
                return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return false;
            const qsizetype frame = format.bytesPerFrame();
            qsizetype length = qMin<qsizetype>(size, available);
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

TSound::TSound(QObject *parent) : QObject(parent) {}

TSound::~TSound() {
    STOP();
}

QString TSound::ADD(const QString &SOUND_NAME, const QString &SOUND_FILE) {
    TSOUNDLIST entry;
    entry.NAME = SOUND_NAME;
    QString why;
    const safe_file::TReadResult read =
        safe_file::readFile(SOUND_FILE, MAX_SOUND_BYTES, entry.SOUND, &why);
    LIST.append(entry);
    if (read == safe_file::TReadResult::OK || read == safe_file::TReadResult::MISSING)
        return QString();
    return QStringLiteral("The sound %1 cannot be used: the file %2 %3.")
        .arg(SOUND_NAME, SOUND_FILE, why);
}

void TSound::PLAY(const QString &SOUND_NAME) {
    for (const TSOUNDLIST &entry : std::as_const(LIST)) {
        if (entry.NAME == SOUND_NAME)
            START(entry);
    }
}

bool TSound::PLAYING() const {
    return sink && sink->state() == QAudio::ActiveState;
}

void TSound::START(const TSOUNDLIST &ENTRY) {
    if (ON_START)
        ON_START(ENTRY.NAME, ENTRY.SOUND);
    STOP();
    QAudioFormat format;
    QByteArray pcm;
    if (!PARSE_WAV(ENTRY.SOUND, format, pcm))
        return; // an empty or unreadable image only stops the sound
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return; // no audio output: silence
    sink = new QAudioSink(device, format, this);
    auto *buffer = new QBuffer(sink); // the samples go with their output
    buffer->setData(pcm);
    buffer->open(QIODevice::ReadOnly);
    QAudioSink *current = sink;
    connect(sink, &QAudioSink::stateChanged, this, [this, current](QAudio::State state) {
        // Played to the end, or the device failed: let the output go (not from inside its own
        // signal).
        const bool ended = state == QAudio::IdleState ||
                           (state == QAudio::StoppedState && current->error() != QAudio::NoError);
        if (ended && current == sink)
            QMetaObject::invokeMethod(
                this,
                [this, current] {
                    if (current == sink)
                        STOP();
                },
                Qt::QueuedConnection);
    });
    sink->start(buffer);
}

void TSound::STOP() {
    if (!sink)
        return;
    QAudioSink *old = sink;
    sink = nullptr;
    old->disconnect(this);
    old->stop();
    old->deleteLater();
}

} // namespace sound
