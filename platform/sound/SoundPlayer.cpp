#include "platform/sound/SoundPlayer.h"

#include "platform/ThreadName.h"
#include "platform/sound/SndfileLibrary.h"

#include <QCoreApplication>

#include <utility>

namespace platform {

SoundPlayer::SoundPlayer()
    : m_output(makeDeviceAudioOutput())
{
}

SoundPlayer::~SoundPlayer()
{
    cancelDecoding();
    finishPreparing();
    if (m_output)
        m_output->stop();
}

AudioOutput& SoundPlayer::output()
{
    finishPreparing();
    return *m_output;
}

std::unique_ptr<AudioOutput> SoundPlayer::replaceOutput(std::unique_ptr<AudioOutput> replacement)
{
    cancelDecoding();
    finishPreparing();
    std::unique_ptr<AudioOutput> previous = std::exchange(m_output, std::move(replacement));
    previous->stop();
    return previous;
}

void SoundPlayer::prepareInBackground()
{
    if (m_prepared)
        return;
    m_prepared = true;
    m_preparer = std::thread([output = m_output.get()] {
        nameThisThread("tarbalun-load");
        sndfileLibrary();
        output->prepare();
    });
}

void SoundPlayer::cancelDecoding()
{
    ++m_generation;
    if (m_decoder.joinable()) {
        m_cancelled->store(true);
        m_decoder.join();
    }
}

void SoundPlayer::decodeThenPlay(std::unique_ptr<SoundFileReader> reader, const QByteArray& path, bool loop,
                                 std::function<void(std::chrono::milliseconds)> started)
{
    cancelDecoding();
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_decoder = std::thread([this, reader = std::move(reader), path, cancelled = m_cancelled, loop,
                             started = std::move(started), generation = m_generation]() mutable {
        nameThisThread("tarbalun-decode");
        std::shared_ptr<const PcmClip> clip = readQuietly(path, [&] { return reader->read(cancelled.get()); });
        reader.reset();
        // clang-format off
        readQuietly(path, [&] {
            QMetaObject::invokeMethod(&m_receiver, [this, clip = std::move(clip), loop, started = std::move(started),
                                                    generation] {
                // A newer call has cancelled this one, and its result is dropped.
                if (generation != m_generation)
                    return;
                m_decoder.join();
                const bool played = clip && output().play(clip, loop);
                started(played ? clip->length() : std::chrono::milliseconds(0));
            }, Qt::QueuedConnection);
            return nullptr;
        });
        // clang-format on
    });
}

void SoundPlayer::finishPreparing()
{
    if (m_preparer.joinable())
        m_preparer.join();
}

SoundPlayer& soundPlayer()
{
    static std::unique_ptr<SoundPlayer> current;
    // The output's threads must end while the application still exists, not at the end of the
    // process, when the libraries they run in may be going.
    [[maybe_unused]] static const bool releasedWithApplication = (qAddPostRoutine([] { current.reset(); }), true);
    if (!current)
        current = std::make_unique<SoundPlayer>();
    return *current;
}

} // namespace platform
