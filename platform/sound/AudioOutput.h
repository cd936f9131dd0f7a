#pragma once

// Where decoded sound goes: one clip at a time, replaced by the next. The real output plays
// through the default audio device; tests put a recorder here and see exactly which samples
// were handed over.

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// How a clip's samples are laid out, as a stream is made for them.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
};

struct PcmClip {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved frames

    std::chrono::milliseconds length() const
    {
        if (sampleRate <= 0 || channels <= 0)
            return std::chrono::milliseconds(0);
        return std::chrono::milliseconds(qint64(samples.size() / size_t(channels)) * 1000 / sampleRate);
    }
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Stops whatever plays and starts the clip; returns false when it cannot be played (no device,
    // no server). Must return without waiting for the sound.
    virtual bool play(std::shared_ptr<const PcmClip> clip, bool loop) = 0;
    virtual void stop() = 0;
    // Gets ready for the first clip (loads what it needs, begins connecting) so that the first
    // play does not pay for it. Called once, on a thread of its own, before any play or stop.
    // `likely` is the layout the clips are expected in, zero when not known.
    virtual void prepare([[maybe_unused]] PcmFormat likely) {}

    // A clip readied ahead of its start: cue() does what play() would short of making a sound,
    // so that startCued() has only to let it go. Whatever plays meanwhile goes on; a clip cued
    // before is dropped. False when the clip cannot be played, as from play().
    virtual bool cue(std::shared_ptr<const PcmClip> clip, bool loop)
    {
        m_cued = {std::move(clip), loop};
        return true;
    }
    // Stops whatever plays and starts the cued clip; false when none is cued or it cannot play.
    virtual bool startCued()
    {
        Cued cued = std::exchange(m_cued, {});
        return cued.clip && play(std::move(cued.clip), cued.loop);
    }
    // Drops the cued clip without a sound; whatever plays goes on.
    virtual void dropCued() { m_cued = {}; }

private:
    struct Cued {
        std::shared_ptr<const PcmClip> clip;
        bool loop = false;
    };
    Cued m_cued;
};

// The output through the sound server's client library (PulseAudio, or PipeWire's server for it)
// on the default output device. It loads the library and connects when prepared or on the first
// clip, not before, so that the program's start pays nothing for it.
std::unique_ptr<AudioOutput> makeDeviceAudioOutput();

} // namespace platform
