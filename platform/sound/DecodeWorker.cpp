#include "platform/sound/DecodeWorker.h"

#include "platform/ThreadName.h"
#include "platform/sound/SoundPlayer.h"

#include <new>
#include <utility>

namespace platform {

DecodeWorker::DecodeWorker(std::unique_ptr<SoundFileReader> reader, const QByteArray& path, Deliver deliver)
    : m_path(path)
    , m_deliver(std::move(deliver))
    , m_thread([this, reader = std::move(reader)]() mutable { run(std::move(reader)); })
{
}

DecodeWorker::~DecodeWorker()
{
    m_cancelled.store(true);
    m_thread.join();
}

void DecodeWorker::run(std::unique_ptr<SoundFileReader> reader)
{
    nameThisThread("tarbalun-decode");
    std::shared_ptr<const PcmClip> clip
        = readQuietly(m_path, [&](QByteArray& why) { return reader->read(why, &m_cancelled); });
    reader.reset();
    // The owner is waiting to join: what was read goes nowhere.
    if (m_cancelled.load())
        return;
    // A sound that could not be read has had its line already: a press says why it is silent once.
    const bool decoded = clip != nullptr;
    QByteArray reason = QByteArrayLiteral("تعذّر تشغيل الصوت بعد فكّه");
    try {
        if (m_deliver(std::move(clip)))
            return;
    } catch (const std::bad_alloc&) {
        reason = QByteArrayLiteral("الذاكرة لا تكفي لفكّ الصوت");
    } catch (...) {
    }
    // The sound is silence, as one that cannot be read is; whoever waits for it learns that
    // nothing comes.
    if (decoded)
        reportSilence(m_path, reason);
    m_undelivered.store(true);
}

} // namespace platform
