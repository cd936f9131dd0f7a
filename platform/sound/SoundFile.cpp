#include "platform/sound/SoundFile.h"

#include "platform/FileReasons.h"
#include "platform/OpenedFile.h"
#include "platform/sound/SndfileLibrary.h"

#include <QString>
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

// A reason as the line on stderr gives it, with libsndfile's own words after it as detail for
// whoever reads it to a technician.
QByteArray reason(const QString& arabic, const char* detail = nullptr)
{
    if (!detail || !*detail)
        return arabic.toUtf8();
    return QStringLiteral("%1 (%2)").arg(arabic, QString::fromUtf8(detail)).toUtf8();
}

// Why the output is not given a sound of this layout and length, or an empty reason when it is.
QByteArray layoutReason(const SF_INFO& info)
{
    if (info.channels < 1 || info.channels > kMaxChannels)
        return reason(QStringLiteral("عدد قنوات الصوت %1 لا يُشغَّل (من 1 إلى %2)").arg(info.channels).arg(kMaxChannels));
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate)
        return reason(QStringLiteral("معدّل عيّنات الصوت %1 هرتز لا يُشغَّل (من %2 إلى %3)")
                          .arg(info.samplerate)
                          .arg(kMinRate)
                          .arg(kMaxRate));
    if (info.frames <= 0)
        return reason(QStringLiteral("الصوت لا يحوي أي عيّنة"));
    const qint64 maxFrames = kMaxSoundBytes / qint64(sizeof(int16_t) * info.channels);
    if (info.frames > maxFrames)
        return reason(QStringLiteral("الصوت أطول من أن يُحمل في الذاكرة (%1 ثانية، والحدّ %2)")
                          .arg(info.frames / info.samplerate)
                          .arg(maxFrames / info.samplerate));
    return {};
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

std::unique_ptr<SoundFileReader> SoundFileReader::open(const QByteArray& path, QByteArray& why)
{
    const SndfileLibrary* library = sndfileLibrary();
    if (!library) {
        why = reason(QStringLiteral("تعذّر تحميل مكتبة قراءة الأصوات %1").arg(QLatin1String(kSndfileSoname)));
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->library = library;
    // Read only once the open descriptor is known to be a regular file: a pipe or device in a sound
    // file's place, put there at any moment, would otherwise hold the caller until something
    // writes to it.
    const OpenedFile opened = openWithoutWaiting(path.constData());
    state->descriptor = opened.descriptor;
    if (state->descriptor < 0) {
        why = reason(openFailureReason(opened.error));
        return nullptr;
    }
    if (!S_ISREG(opened.status.st_mode)) {
        why = reason(notRegularFileReason(opened.status.st_mode));
        return nullptr;
    }
    // libsndfile would call an empty file merely unrecognised.
    if (opened.status.st_size == 0) {
        why = reason(QStringLiteral("الملف فارغ"));
        return nullptr;
    }
    // The descriptor stays ours: libsndfile leaves it open on every outcome.
    state->file = library->open_fd(state->descriptor, SFM_READ, &state->info, SF_FALSE);
    if (!state->file) {
        // Sound files are opened on the application's thread alone: libsndfile's last error is this
        // open's.
        why = reason(QStringLiteral("الملف ليس صوتًا بصيغة معروفة أو ترويسته تالفة"), library->strerror(nullptr));
        return nullptr;
    }
    why = layoutReason(state->info);
    if (!why.isEmpty())
        return nullptr;
    return std::unique_ptr<SoundFileReader>(new SoundFileReader(std::move(state)));
}

qint64 SoundFileReader::declaredSamples() const
{
    return qint64(m_state->info.frames) * m_state->info.channels;
}

std::shared_ptr<const PcmClip> SoundFileReader::read(QByteArray& why, const std::atomic<bool>* cancelled)
{
    const SF_INFO& info = m_state->info;
    auto clip = std::make_shared<PcmClip>();
    clip->sampleRate = info.samplerate;
    clip->channels = info.channels;
    clip->samples.resize(size_t(info.frames) * size_t(info.channels));
    // 16-bit and 8-bit integer data (the lessons are 16-bit) are read straight into the clip, as
    // they are. libsndfile hands float files to a 16-bit reader unscaled (every sample -1, 0 or 1:
    // silence), and deeper integers truncated, so every other file is read as floats at full scale
    // ±1.0 and rounded here.
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    const bool exact = encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8;
    std::vector<float> block(exact ? 0 : size_t(kBlockFrames) * size_t(info.channels));
    sf_count_t frames = 0;
    while (frames < info.frames) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return nullptr;
        const sf_count_t wanted = std::min(kBlockFrames, info.frames - frames);
        int16_t* const into = clip->samples.data() + frames * info.channels;
        const sf_count_t read = exact ? m_state->library->readf_short(m_state->file, into, wanted)
                                      : m_state->library->readf_float(m_state->file, block.data(), wanted);
        if (read <= 0)
            break;
        if (!exact)
            std::transform(block.begin(), block.begin() + read * info.channels, into, toSample);
        frames += read;
    }
    if (frames <= 0) {
        const bool failed = m_state->library->error(m_state->file) != SF_ERR_NO_ERROR;
        why = reason(QStringLiteral("تعذّر فكّ أي إطار من بيانات الصوت"),
                     failed ? m_state->library->strerror(m_state->file) : nullptr);
        return nullptr;
    }
    clip->samples.resize(size_t(frames) * size_t(info.channels));
    return clip;
}

} // namespace platform
