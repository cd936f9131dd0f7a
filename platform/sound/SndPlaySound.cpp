#include "platform/sound/SndPlaySound.h"

#include "platform/sound/SoundFile.h"
#include "platform/sound/SoundPlayer.h"

#include <QApplication>
#include <QPointer>

#include <vector>

namespace platform::winmm {
namespace {

// Sounds up to this many samples (six seconds of mono at 44.1 kHz, every lesson sound) are decoded
// inside the call, in a few milliseconds; longer ones on a thread of their own, so that the
// window repaints at once and the sound follows when it is decoded.
constexpr qint64 kSamplesDecodedInCall = 256 * 1024;

constexpr uint32_t kKnownFlags = SND_ASYNC | SND_NODEFAULT | SND_LOOP;

struct Listener {
    QPointer<QObject> context;
    SoundStarted handler;
};

std::vector<Listener>& listeners()
{
    static std::vector<Listener> all;
    return all;
}

// Tells every listener what a call has come to.
void tellStarted(std::chrono::milliseconds length)
{
    std::vector<Listener>& all = listeners();
    std::erase_if(all, [](const Listener& listener) { return !listener.context; });
    // A handler may add a listener, or end another's context.
    const std::vector<Listener> now = all;
    for (const Listener& listener : now) {
        if (listener.context)
            listener.handler(length);
    }
}

} // namespace

void onSoundStarted(QObject* context, SoundStarted handler)
{
    listeners().push_back({context, std::move(handler)});
}

void prepareOutput()
{
    soundPlayer().prepareInBackground();
}

std::unique_ptr<AudioOutput> replaceAudioOutput(std::unique_ptr<AudioOutput> replacement)
{
    return soundPlayer().replaceOutput(replacement ? std::move(replacement) : makeDeviceAudioOutput());
}

void waitForDecoding()
{
    while (soundPlayer().decoding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace platform::winmm

using namespace platform::winmm;

// Plays a sound file, never holding the caller: the file is read on every call, so a replaced file
// plays its new content, and played in the background. A new call cuts the sound that plays, or
// that is being decoded; a null path only stops it.
extern "C" int32_t sndPlaySoundA(const char* path, uint32_t flags)
{
    platform::SoundPlayer& sound = platform::soundPlayer();
    sound.cancelDecoding();
    sound.output().stop();
    if (!path) {
        tellStarted(std::chrono::milliseconds(0));
        return 1;
    }
    if (flags & ~kKnownFlags) {
        tellStarted(std::chrono::milliseconds(0));
        return 0;
    }
    // Looping needs asynchronous play: the system function ignores SND_LOOP without SND_ASYNC,
    // so a call with SND_LOOP | SND_NODEFAULT plays the sound once.
    const bool loop = (flags & SND_LOOP) && (flags & SND_ASYNC);
    const QByteArray file(path);
    // A file that cannot be read says why on stderr, once, from whichever step refuses it.
    std::unique_ptr<platform::SoundFileReader> reader = platform::readQuietly(
        file, [&](QByteArray& why) { return platform::SoundFileReader::open(file, why); });
    if (reader && reader->declaredSamples() > kSamplesDecodedInCall) {
        // The file is a sound; whether the output can play it is known only once it is decoded.
        sound.decodeThenPlay(std::move(reader), file, loop, tellStarted);
        return 1;
    }
    const std::shared_ptr<const platform::PcmClip> clip
        = reader ? platform::readQuietly(file, [&](QByteArray& why) { return reader->read(why); }) : nullptr;
    if (!clip) {
        if (!(flags & SND_NODEFAULT))
            QApplication::beep();
        tellStarted(std::chrono::milliseconds(0));
        return 0;
    }
    const bool played = sound.output().play(clip, loop);
    tellStarted(played ? clip->length() : std::chrono::milliseconds(0));
    return played ? 1 : 0;
}
