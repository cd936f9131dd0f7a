#include "platform/sound/SoundPlayer.h"

#include "platform/Replaceable.h"
#include "platform/ThreadName.h"
#include "platform/sound/SndfileLibrary.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

namespace platform {
namespace {

bool postQueued(QObject* context, std::function<void()> call)
{
    return QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

Replaceable<PostFunction>& post()
{
    static Replaceable<PostFunction> function(postQueued);
    return function;
}

PcmFormat formatOf(const QByteArray& path) noexcept
{
    if (path.isEmpty())
        return {};
    try {
        QByteArray why;
        const std::unique_ptr<SoundFileReader> reader = SoundFileReader::open(path, why);
        return reader ? reader->format() : PcmFormat{};
    } catch (...) {
        return {};
    }
}

} // namespace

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

void SoundPlayer::prepareInBackground(const QByteArray& likelySound)
{
    if (m_prepared)
        return;
    m_prepared = true;
    m_preparer = std::thread([output = m_output.get(), likelySound] {
        nameThisThread("tarbalun-load");
        sndfileLibrary();
        output->prepare(formatOf(likelySound));
    });
}

void SoundPlayer::cancelDecoding()
{
    m_decoding.reset();
    // The worker's thread is joined: a sound it posted before it was cut still waits among the
    // application's events, and is dropped there.
    QCoreApplication::removePostedEvents(&m_receiver, QEvent::MetaCall);
}

void SoundPlayer::decodeThenPlay(std::unique_ptr<SoundFileReader> reader, const QByteArray& path, bool loop,
                                 std::function<void(std::chrono::milliseconds)> started)
{
    cancelDecoding();
    // Runs on the worker's thread; the call it posts runs on the application's.
    DecodeWorker::Deliver deliver = [this, loop, started = std::move(started)](std::shared_ptr<const PcmClip> clip) {
        return post()(&m_receiver, [this, clip = std::move(clip), loop, started] { playDecoded(clip, loop, started); });
    };
    m_decoding = std::make_unique<DecodeWorker>(std::move(reader), path, std::move(deliver));
}

void SoundPlayer::playDecoded(const std::shared_ptr<const PcmClip>& clip, bool loop,
                              const std::function<void(std::chrono::milliseconds)>& started)
{
    // Posting is the worker's last act, so its thread is ending: letting it go joins at once.
    m_decoding.reset();
    const bool played = clip && output().play(clip, loop);
    started(played ? clip->length() : std::chrono::milliseconds(0));
}

void SoundPlayer::finishPreparing()
{
    if (m_preparer.joinable())
        m_preparer.join();
}

PostFunction replacePost(PostFunction function)
{
    return post().replace(std::move(function));
}

void reportSilence(const QByteArray& path, const QByteArray& reason) noexcept
{
    std::fprintf(stderr, "tarbalun: تشغيل الصوت «%s»: %s\n", path.constData(), reason.constData());
    std::fflush(stderr);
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
