// The audio output module: plays PCM through Qt Multimedia. Built as a loadable module so that
// the console starts without the audio libraries (see frame/audio_output.h).
#include "frame/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>

namespace {

QAudioFormat::SampleFormat sampleFormat(sound::TPcmFormat::TSample sample) {
    switch (sample) {
    case sound::TPcmFormat::TSample::UINT8:
        return QAudioFormat::UInt8;
    case sound::TPcmFormat::TSample::INT16:
        return QAudioFormat::Int16;
    case sound::TPcmFormat::TSample::INT32:
        return QAudioFormat::Int32;
    case sound::TPcmFormat::TSample::FLOAT:
        return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

class QtAudioOutput final : public QObject, public sound::TAudioOutput {
public:
    ~QtAudioOutput() override { stop(); }

    void start(const sound::TPcmFormat &pcmFormat, const QByteArray &pcm) override {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return; // no audio output: silence
        QAudioFormat format;
        format.setChannelCount(pcmFormat.channels);
        format.setSampleRate(pcmFormat.sampleRate);
        format.setSampleFormat(sampleFormat(pcmFormat.sample));
        sink = new QAudioSink(device, format, this);
        auto *buffer = new QBuffer(sink); // the samples go with their output
        buffer->setData(pcm);
        buffer->open(QIODevice::ReadOnly);
        QAudioSink *current = sink;
        const qint64 soundMs = format.durationForBytes(qint32(pcm.size())) / 1000;
        connect(sink, &QAudioSink::stateChanged, this,
                [this, current, soundMs](QAudio::State state) {
                    if (current != sink)
                        return;
                    if (state == QAudio::ActiveState && !begun.isValid())
                        begun.start();
                    else if (state == QAudio::IdleState)
                        releaseWhenHeard(current, soundMs);
                    else if (state == QAudio::StoppedState && current->error() != QAudio::NoError)
                        releaseLater(current, 0); // the device failed
                });
        begun.invalidate();
        sink->start(buffer);
    }

    void stop() override {
        if (!sink)
            return;
        QAudioSink *old = sink;
        sink = nullptr;
        old->disconnect(this);
        old->stop();
        old->deleteLater();
    }

    // Until the output is released: the last samples are still being heard after every sample
    // has been handed over.
    bool playing() const override { return sink != nullptr; }

private:
    // Idle means that the output has taken every sample, not that they have been heard: the
    // sound server still holds up to a buffer's worth (some 0.1 to 0.5 s) and stopping now cuts
    // that off. The output is released once the whole sound has had time to play from the
    // moment the first samples went out, and the server's buffer time after that.
    void releaseWhenHeard(QAudioSink *current, qint64 soundMs) {
        const qint64 bufferMs = current->format().durationForBytes(current->bufferSize()) / 1000;
        const qint64 playedMs = begun.isValid() ? begun.elapsed() : 0;
        releaseLater(current, qMax<qint64>(soundMs - playedMs, 0) + bufferMs + DRAIN_MARGIN_MS);
    }

    // Not from inside the output's own signal.
    void releaseLater(QAudioSink *current, qint64 delayMs) {
        QTimer::singleShot(delayMs, this, [this, current] {
            if (current == sink)
                stop();
        });
    }

    // Beyond the server's buffer: its own scheduling and the device's latency (milliseconds).
    static constexpr qint64 DRAIN_MARGIN_MS = 250;

    QAudioSink *sink = nullptr;
    QElapsedTimer begun; // since the current sound's first samples went out
};

} // namespace

extern "C" Q_DECL_EXPORT sound::TAudioOutput *mountrixAudioOutputCreate() {
    return new QtAudioOutput;
}
