#include "platform/sound/SoundFile.h"

#include "platform/OpenedFile.h"
#include "platform/sound/SndfileLibrary.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr sf_count_t kBlockFrames = 4096;

// Data beyond full scale are clipped rather than wrapped around.
int16_t toSample(float value)
{
    if (std::isnan(value))
        return 0;
    return int16_t(std::clamp(std::lrint(double(value) * 32768.0), -32768L, 32767L));
}

} // namespace

struct SoundFileReader::State {
    const SndfileLibrary* library = nullptr;
    int descriptor = -1;
    SNDFILE* file = nullptr;
    SF_INFO info{};

    ~State()
    {
        if (file)
            library->close(file);
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

SoundFileReader::SoundFileReader(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

SoundFileReader::~SoundFileReader() = default;

std::unique_ptr<SoundFileReader> SoundFileReader::open(const QByteArray& path)
{
    const SndfileLibrary* library = sndfileLibrary();
    if (!library)
        return nullptr;
    auto state = std::make_unique<State>();
    state->library = library;
    // Read only once the open descriptor is known to be a regular file: a pipe or device in a sound
    // file's place, put there at any moment, would otherwise hold the caller until something
    // writes to it.
    const OpenedFile opened = openWithoutWaiting(path.constData());
    state->descriptor = opened.descriptor;
    if (state->descriptor < 0 || !S_ISREG(opened.status.st_mode))
        return nullptr;
    // The descriptor stays ours: libsndfile leaves it open on every outcome.
    state->file = library->open_fd(state->descriptor, SFM_READ, &state->info, SF_FALSE);
    if (!state->file)
        return nullptr;
    std::unique_ptr<SoundFileReader> reader(new SoundFileReader(std::move(state)));
    const SF_INFO& info = reader->m_state->info;
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate || info.samplerate > kMaxRate)
        return nullptr;
    if (info.frames <= 0 || info.frames > kMaxSoundBytes / qint64(sizeof(int16_t) * info.channels))
        return nullptr;
    return reader;
}

qint64 SoundFileReader::declaredSamples() const
{
    return qint64(m_state->info.frames) * m_state->info.channels;
}

std::shared_ptr<const PcmClip> SoundFileReader::read(const std::atomic<bool>* cancelled)
{
    const SF_INFO& info = m_state->info;
    auto clip = std::make_shared<PcmClip>();
    clip->sampleRate = info.samplerate;
    clip->channels = info.channels;
    clip->samples.resize(size_t(info.frames) * size_t(info.channels));
    // libsndfile hands float files to a 16-bit reader unscaled (every sample -1, 0 or 1: silence),
    // so every file is read as floats at full scale ±1.0 and scaled here; 16-bit and 8-bit data
    // come back exact.
    std::vector<float> block(size_t(kBlockFrames) * size_t(info.channels));
    sf_count_t frames = 0;
    while (frames < info.frames) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return nullptr;
        const sf_count_t read = m_state->library->readf_float(m_state->file, block.data(),
                                                              std::min(kBlockFrames, info.frames - frames));
        if (read <= 0)
            break;
        std::transform(block.begin(), block.begin() + read * info.channels,
                       clip->samples.begin() + frames * info.channels, toSample);
        frames += read;
    }
    if (frames <= 0)
        return nullptr;
    clip->samples.resize(size_t(frames) * size_t(info.channels));
    return clip;
}

} // namespace platform
