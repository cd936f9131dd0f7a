#pragma once

// The player behind sndPlaySoundA: the output, the thread that prepares it, and the thread that
// decodes a long sound. It lives on the application's thread; every thread it starts is joined
// before it touches the output again. It knows nothing of flags: the facade (SndPlaySound.h)
// decides what to play and how.

#include "platform/sound/AudioOutput.h"
#include "platform/sound/SoundFile.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace platform {

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    AudioOutput& output();
    std::unique_ptr<AudioOutput> replaceOutput(std::unique_ptr<AudioOutput> replacement);

    // Loads the sound libraries and connects the output on a thread of its own, once.
    void prepareInBackground();

    // A new call cuts a sound still being decoded as surely as one already playing.
    void cancelDecoding();
    void decodeThenPlay(std::unique_ptr<SoundFileReader> reader, bool loop);
    bool decoding() const { return m_decoder.joinable(); }

private:
    void finishPreparing();

    std::unique_ptr<AudioOutput> m_output;
    bool m_prepared = false;
    std::thread m_preparer;
    std::thread m_decoder;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    quint64 m_generation = 0;
    // Brings a decoded sound back to the application's thread.
    QObject m_receiver;
};

// The one player, made on first use and released with the application.
SoundPlayer& soundPlayer();

} // namespace platform
