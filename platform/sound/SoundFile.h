#pragma once

// Reads a sound file from disk into 16-bit samples, through libsndfile: every WAV as common tools
// write it (PCM of any width, float, A-law, mu-law, ADPCM), and the other formats libsndfile reads.
// Each call reads the file anew. Opening reads only the header, so that a caller can tell at once
// whether the file is a sound and leave a long decoding to another thread. A file it refuses comes
// with the reason, in Arabic, for the line the caller writes on stderr; it writes nothing itself.

#include "platform/sound/AudioOutput.h"

#include <QByteArray>
#include <atomic>
#include <memory>

namespace platform {

// Sounds longer than this are refused rather than held in memory.
inline constexpr qint64 kMaxSoundBytes = qint64(64) * 1024 * 1024;

class SoundFileReader {
public:
    // Null for a file that is missing, unreadable, not a regular file, empty, not a sound, without
    // samples, too large, or of a layout the output does not take (channels, rate); `why` is then
    // told which, as UTF-8 text. libsndfile missing from the system is a reason too.
    static std::unique_ptr<SoundFileReader> open(const QByteArray& path, QByteArray& why);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // What the header declares: frames times channels, and the layout.
    qint64 declaredSamples() const;
    PcmFormat format() const;

    // Decodes the whole file; null when no frame could be read, and `why` is told so, or when
    // `cancelled` turns true while it reads, which is no failure: `why` stays empty. A reader
    // reads once.
    std::shared_ptr<const PcmClip> read(QByteArray& why, const std::atomic<bool>* cancelled = nullptr);

private:
    struct State;
    explicit SoundFileReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace platform
