// The audio output module: plays PCM through Qt Multimedia. Built as a loadable module so that
// the console starts without the audio libraries (see frame/audio_output.h).
#include "frame/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QObject>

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
        format.setChannelCount(pcmFormat.CHANNELS);
        format.setSampleRate(pcmFormat.SAMPLE_RATE);
        format.setSampleFormat(sampleFormat(pcmFormat.SAMPLE));
        sink = new QAudioSink(device, format, this);
        auto *buffer = new QBuffer(sink); // the samples go with their output
        buffer->setData(pcm);
        buffer->open(QIODevice::ReadOnly);
        QAudioSink *current = sink;
        connect(sink, &QAudioSink::stateChanged, this, [this, current](QAudio::State state) {
            // Played to the end, or the device failed: let the output go (not from inside its
            // own signal).
            const bool ended = state == QAudio::IdleState || (state == QAudio::StoppedState &&
                                                              current->error() != QAudio::NoError);
            if (ended && current == sink)
                QMetaObject::invokeMethod(
                    this,
                    [this, current] {
                        if (current == sink)
                            stop();
                    },
                    Qt::QueuedConnection);
        });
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

    bool playing() const override { return sink && sink->state() == QAudio::ActiveState; }

private:
    QAudioSink *sink = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT sound::TAudioOutput *mountrixAudioOutputCreate() {
    return new QtAudioOutput;
}
