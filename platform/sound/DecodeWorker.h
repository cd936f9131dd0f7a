#pragma once

// Decodes one long sound on a thread of its own (tarbalun-decode) and hands the clip to whatever
// brings it back to the application's thread. It does not play the clip, nor know where it goes.
// The worker owns its thread and is made and destroyed on the application's thread by one owner:
// destroying it is the one way to cancel it, and joins the thread whatever became of the decoding,
// so no thread outlives its worker.

#include "platform/sound/AudioOutput.h"
#include "platform/sound/SoundFile.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class DecodeWorker {
public:
    // Runs on the worker's thread, as its last act, with the clip (null when the file cannot be
    // decoded), unless the worker is being cancelled; says whether the clip is on its way to the
    // application's thread. It may throw.
    using Deliver = std::function<bool(std::shared_ptr<const PcmClip> clip)>;

    // `path` names the file on stderr should the decoding or the delivery fail.
    DecodeWorker(std::unique_ptr<SoundFileReader> reader, const QByteArray& path, Deliver deliver);
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // Whether the clip is known never to reach the application's thread: the delivery failed, and
    // nothing is left to wait for.
    bool undelivered() const { return m_undelivered.load(); }

private:
    void run(std::unique_ptr<SoundFileReader> reader);

    const QByteArray m_path;
    const Deliver m_deliver;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_undelivered{false};
    // Last, so that it starts once everything it uses is there.
    std::thread m_thread;
};

} // namespace platform
