#pragma once

// The player behind sndPlaySoundA: the output, the thread that prepares it, and the thread that
// decodes a long sound. It lives on the application's thread; every thread it starts is joined
// before it touches the output again. It knows nothing of flags: the facade (SndPlaySound.h)
// decides what to play and how.

#include "platform/sound/AudioOutput.h"
#include "platform/sound/SoundFile.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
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
    // `path` names the file in the line on stderr should the reading fail. `started` is told on
    // the application's thread the length of the sound as it starts, or zero when it cannot play;
    // nothing when a newer call cuts this one first.
    void decodeThenPlay(std::unique_ptr<SoundFileReader> reader, const QByteArray& path, bool loop,
                        std::function<void(std::chrono::milliseconds)> started);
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

// Runs `read` (opening or decoding a sound) and gives its result. A sound that cannot be read for
// want of memory, or for any other failure of the reader, plays as silence, as a missing sound
// does, on whichever thread it happens: the program goes on, and stderr says why for whoever looks
// after the computer.
template <typename Read>
auto readQuietly(const QByteArray& path, Read read) noexcept -> decltype(read())
{
    const char* reason = "تعذّرت قراءة الصوت";
    try {
        return read();
    } catch (const std::bad_alloc&) {
        reason = "الذاكرة لا تكفي لفكّ الصوت";
    } catch (...) {
    }
    std::fprintf(stderr, "tarbalun: تشغيل الصوت «%s»: %s\n", path.constData(), reason);
    std::fflush(stderr);
    return nullptr;
}

// The one player, made on first use and released with the application.
SoundPlayer& soundPlayer();

} // namespace platform
