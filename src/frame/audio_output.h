#pragma once
// The seam between the sound table and the audio output. The output lives in its own module
// (libmountrix_audio.so, beside the program or in its library folder), loaded the first time a
// sound is played: the audio libraries it pulls in cost the start of the console some 15 ms,
// and most nights no sound is played at all.
#include <QByteArray>

namespace sound {

// The sample layout of PCM data.
struct TPcmFormat {
    enum class TSample { UINT8, INT16, INT32, FLOAT };
    int channels = 0;
    int sampleRate = 0; // frames per second
    TSample sample = TSample::INT16;

    int bytesPerFrame() const {
        return channels * (sample == TSample::UINT8 ? 1 : sample == TSample::INT16 ? 2 : 4);
    }
};

// One audio output, used from the window thread only.
class TAudioOutput {
public:
    virtual ~TAudioOutput() = default;
    // Plays PCM on the default output device without blocking, replacing what plays. Without
    // an output device nothing is played.
    virtual void start(const TPcmFormat &format, const QByteArray &pcm) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

} // namespace sound

// The name of the module's one entry point, a function taking nothing and returning a new
// TAudioOutput that the caller owns.
#define MR_AUDIO_OUTPUT_ENTRY "mountrixAudioOutputCreate"
