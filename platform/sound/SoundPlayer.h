#pragma once

// The player behind sndPlaySoundA: the output, the thread that prepares it, and the worker that
// decodes a long sound (DecodeWorker.h). It lives on the application's thread; every thread it
// starts is joined before it touches the output again. It knows nothing of flags: the facade
// (SndPlaySound.h) decides what to play and how.

#include "platform/sound/AudioOutput.h"
#include "platform/sound/DecodeWorker.h"
#include "platform/sound/SoundFile.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace platform {

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    AudioOutput& output();
    std::unique_ptr<AudioOutput> replaceOutput(std::unique_ptr<AudioOutput> replacement);

    // Loads the sound libraries and connects the output on a thread of its own, once. The output
    // is told the layout of `likelySound`, a file like those it will play, read from its header
    // there; one that cannot be read leaves it unknown, and says nothing: its call will.
    void prepareInBackground(const QByteArray& likelySound);

    // A new call cuts a sound still being decoded as surely as one already playing.
    void cancelDecoding();
    // `path` names the file in the line on stderr should the reading fail. `started` is told on
    // the application's thread the length of the sound as it starts, or zero when it cannot play;
    // nothing when a newer call cuts this one first, or when the decoded sound cannot be brought
    // back to the application's thread (stderr says so).
    void decodeThenPlay(std::unique_ptr<SoundFileReader> reader, const QByteArray& path, bool loop,
                        std::function<void(std::chrono::milliseconds)> started);
    // Whether a sound being decoded may still reach the output.
    bool decoding() const { return m_decoding && !m_decoding->undelivered(); }

private:
    void finishPreparing();
    void playDecoded(const std::shared_ptr<const PcmClip>& clip, bool loop,
                     const std::function<void(std::chrono::milliseconds)>& started);

    std::unique_ptr<AudioOutput> m_output;
    bool m_prepared = false;
    std::thread m_preparer;
    // Receives the decoded sound on the application's thread; it holds nothing but the current
    // worker's post.
    QObject m_receiver;
    std::unique_ptr<DecodeWorker> m_decoding;
};

// For tests: how a decoded sound is posted back to the application's thread, from the decoding
// thread; false or an exception when it cannot be. An empty function brings back Qt's queued call.
// Returns the function it replaces.
using PostFunction = std::function<bool(QObject* context, std::function<void()> call)>;
PostFunction replacePost(PostFunction post);

// Says on stderr, for whoever looks after the computer, why a sound plays as silence: one line
// naming the file whole. The reason is UTF-8 text, so that saying it takes no memory, which may be
// what ran out.
void reportSilence(const QByteArray& path, const QByteArray& reason) noexcept;

// Runs `read` (opening or decoding a sound), which tells its argument why it gives null, and gives
// its result. A sound that cannot be read plays as silence, and so does one whose reader fails
// for want of memory or for any other failure, on whichever thread it happens: the program goes
// on, and stderr says why in one line. A null with no reason (a decoding cut by a newer call) is
// no failure and says nothing.
template <typename Read>
auto readQuietly(const QByteArray& path, Read read) noexcept -> decltype(read(std::declval<QByteArray&>()))
{
    QByteArray why;
    try {
        auto result = read(why);
        if (result || why.isEmpty())
            return result;
    } catch (const std::bad_alloc&) {
        why = QByteArrayLiteral("الذاكرة لا تكفي لفكّ الصوت");
    } catch (...) {
        why = QByteArrayLiteral("تعذّرت قراءة الصوت");
    }
    reportSilence(path, why);
    return nullptr;
}

// The one player, made on first use and released with the application.
SoundPlayer& soundPlayer();

} // namespace platform
