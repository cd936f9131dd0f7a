#include "platform/sound/SndPlaySound.h"

#include "platform/sound/SoundFile.h"
#include "platform/sound/SoundPlayer.h"

#include <QApplication>

namespace platform::winmm {
namespace {

// Sounds up to this many samples (six seconds of mono at 44.1 kHz, every lesson sound) are decoded
// inside the call, in a few milliseconds; longer ones on a thread of their own, so that the
// window repaints at once and the sound follows when it is decoded.
constexpr qint64 kSamplesDecodedInCall = 256 * 1024;

constexpr uint32_t kKnownFlags = SND_ASYNC | SND_NODEFAULT | SND_LOOP;

} // namespace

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
    if (!path)
        return 1;
    if (flags & ~kKnownFlags)
        return 0;
    // Looping needs asynchronous play: the system function ignores SND_LOOP without SND_ASYNC,
    // so a call with SND_LOOP | SND_NODEFAULT plays the sound once.
    const bool loop = (flags & SND_LOOP) && (flags & SND_ASYNC);
    const QByteArray file(path);
    std::unique_ptr<platform::SoundFileReader> reader
        = platform::readQuietly(file, [&] { return platform::SoundFileReader::open(file); });
    if (reader && reader->declaredSamples() > kSamplesDecodedInCall) {
        // The file is a sound; whether the output can play it is known only once it is decoded.
        sound.decodeThenPlay(std::move(reader), file, loop);
        return 1;
    }
    const std::shared_ptr<const platform::PcmClip> clip
        = reader ? platform::readQuietly(file, [&] { return reader->read(); }) : nullptr;
    if (!clip) {
        if (!(flags & SND_NODEFAULT))
            QApplication::beep();
        return 0;
    }
    return sound.output().play(clip, loop) ? 1 : 0;
}
