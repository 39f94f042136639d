#pragma once
// The sound table: named sounds held in memory as whole WAV images, played without blocking
// the window thread. A new start replaces the sound that plays; an empty image only stops it.
// Without an audio device every start is silent (no message, no wait). The audio output is
// loaded with the first start that has samples to play (see audio_output.h).
#include "audio_output.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sound {

struct TSOUNDLIST {
    QString NAME;
    QByteArray SOUND; // the file's bytes; empty when the file was missing
};

// The PCM samples of a WAV image and their format. False (and nothing filled) when the image
// is not a RIFF/WAVE file with integer PCM of 8, 16 or 32 bits or 32-bit float samples, or
// has no samples. A data chunk longer than the image is cut at its end.
bool parseWav(const QByteArray &IMAGE, TPcmFormat &FORMAT, QByteArray &PCM);

// The audio output module: loaded once per process, beside the program or in the installed
// library folder. Null (and the reason on the standard error output, once) when it cannot be
// loaded: the console then plays no sound.
std::unique_ptr<TAudioOutput> loadAudioOutput();

class TSound : public QObject {
    Q_OBJECT
public:
    explicit TSound(QObject *parent = nullptr);
    ~TSound() override;

    QList<TSOUNDLIST> LIST; // in order of addition

    // Largest sound file loaded, in bytes: a WAV image of some 20 seconds of CD-quality sound,
    // far more than an alert needs.
    static constexpr qint64 MAX_SOUND_BYTES = 4 * 1024 * 1024;

    // Appends an entry; the file, when it exists, is a regular file of at most MAX_SOUND_BYTES
    // and can be read, is loaded whole. Otherwise the entry stays silent. Returns a message
    // naming the sound and the file when the file is there but could not be used; empty when
    // the sound was loaded or its file is missing.
    QString ADD(const QString &SOUND_NAME, const QString &SOUND_FILE);
    // Starts every entry named exactly SOUND_NAME (case-sensitive), one after the other, each
    // start replacing the previous sound. A name that was never added changes nothing.
    void PLAY(const QString &SOUND_NAME);

    // Is a sound being played on an audio device right now.
    bool playing() const;

    // Called with the entry's name and image at every start of this table, before the output
    // is touched (tests watch the starts through it; empty by default).
    std::function<void(const QString &NAME, const QByteArray &IMAGE)> onStart;

private:
    void start(const TSOUNDLIST &ENTRY);

    std::unique_ptr<TAudioOutput> output; // loaded with the first sound that plays
    bool outputLoaded = false;
};

} // namespace sound
