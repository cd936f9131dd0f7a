#include "platform/sound/SndPlaySound.h"

#include "platform/sound/SoundFile.h"
#include "platform/sound/SoundPlayer.h"

#include <QApplication>
#include <QPointer>

#include <optional>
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

// A sound read ahead of its call. A null clip is a file that could not be read, already said.
struct Cue {
    QByteArray path;
    uint32_t flags = 0;
    std::shared_ptr<const platform::PcmClip> clip;
};

std::optional<Cue>& cued()
{
    static std::optional<Cue> cue;
    return cue;
}

QByteArray& expectedSound()
{
    static QByteArray path;
    return path;
}

// What a call plays: a clip, or null for a file that cannot be read (stderr says why, once).
// A file too long to decode inside a call gives its reader instead.
struct Read {
    std::shared_ptr<const platform::PcmClip> clip;
    std::unique_ptr<platform::SoundFileReader> longReader;
};

Read readSound(const QByteArray& file)
{
    std::unique_ptr<platform::SoundFileReader> reader = platform::readQuietly(
        file, [&](QByteArray& why) { return platform::SoundFileReader::open(file, why); });
    if (reader && reader->declaredSamples() > kSamplesDecodedInCall)
        return {nullptr, std::move(reader)};
    if (!reader)
        return {};
    return {platform::readQuietly(file, [&](QByteArray& why) { return reader->read(why); }), nullptr};
}

// Looping needs asynchronous play: the system function ignores SND_LOOP without SND_ASYNC, so a
// call with SND_LOOP | SND_NODEFAULT plays the sound once.
bool loops(uint32_t flags)
{
    return (flags & SND_LOOP) && (flags & SND_ASYNC);
}

// A clip that could not be read: the default sound unless the caller declined it.
int32_t failed(uint32_t flags)
{
    if (!(flags & SND_NODEFAULT))
        QApplication::beep();
    tellStarted(std::chrono::milliseconds(0));
    return 0;
}

int32_t started(bool played, const std::shared_ptr<const platform::PcmClip>& clip)
{
    tellStarted(played ? clip->length() : std::chrono::milliseconds(0));
    return played ? 1 : 0;
}

} // namespace

void cueSound(const char* path, uint32_t flags)
{
    dropCuedSound();
    if (!path || (flags & ~kKnownFlags))
        return;
    // Taken before the file is opened: the output's preparing, which may be reading a sound's
    // header, is then over.
    platform::AudioOutput& output = platform::soundPlayer().output();
    const QByteArray file(path);
    Read read = readSound(file);
    if (read.longReader)
        return;
    if (read.clip)
        output.cue(read.clip, loops(flags));
    cued() = Cue{file, flags, std::move(read.clip)};
}

void dropCuedSound()
{
    if (cued())
        platform::soundPlayer().output().dropCued();
    cued().reset();
}

void onSoundStarted(QObject* context, SoundStarted handler)
{
    listeners().push_back({context, std::move(handler)});
}

void prepareOutput()
{
    soundPlayer().prepareInBackground(expectedSound());
}

void expectSound(const char* path)
{
    expectedSound() = path;
}

std::unique_ptr<AudioOutput> replaceAudioOutput(std::unique_ptr<AudioOutput> replacement)
{
    // What was cued is on the output that goes.
    cued().reset();
    return soundPlayer().replaceOutput(replacement ? std::move(replacement) : makeDeviceAudioOutput());
}

void waitForDecoding()
{
    while (soundPlayer().decoding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace platform::winmm

using namespace platform::winmm;

// Plays a sound file, never holding the caller: the file is read on every call (or by the cue just
// before it), so a replaced file plays its new content, and played in the background. A new call
// cuts the sound that plays, or that is being decoded; a null path only stops it.
extern "C" int32_t sndPlaySoundA(const char* path, uint32_t flags)
{
    platform::SoundPlayer& sound = platform::soundPlayer();
    sound.cancelDecoding();
    if (std::optional<Cue> cue = std::exchange(cued(), std::nullopt); cue && path && cue->path == path && cue->flags == flags) {
        if (!cue->clip) {
            sound.output().stop();
            return failed(flags);
        }
        return started(sound.output().startCued(), cue->clip);
    }
    sound.output().dropCued();
    sound.output().stop();
    if (!path) {
        tellStarted(std::chrono::milliseconds(0));
        return 1;
    }
    if (flags & ~kKnownFlags) {
        tellStarted(std::chrono::milliseconds(0));
        return 0;
    }
    const QByteArray file(path);
    Read read = readSound(file);
    if (read.longReader) {
        // The file is a sound; whether the output can play it is known only once it is decoded.
        sound.decodeThenPlay(std::move(read.longReader), file, loops(flags), tellStarted);
        return 1;
    }
    if (!read.clip)
        return failed(flags);
    return started(sound.output().play(read.clip, loops(flags)), read.clip);
}
