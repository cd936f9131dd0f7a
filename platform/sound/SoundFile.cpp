#include "platform/sound/SoundFile.h"

#include "platform/FileReasons.h"
#include "platform/OpenedFile.h"
#include "platform/sound/SndfileLibrary.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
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

// libsndfile reads a header a few bytes at a time and asks for its place between the reads: on the
// descriptor itself that is some forty system calls for a lesson's sound, a tenth of a lesson's
// time where system calls are dear (a virtual machine). It reads through this buffer instead,
// which takes the file in blocks at the places asked for and answers the rest from memory.
class ReadAhead {
public:
    ReadAhead(int descriptor, sf_count_t length)
        : m_descriptor(descriptor)
        , m_length(length)
    {
    }

    static SF_VIRTUAL_IO calls()
    {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* self) { return static_cast<ReadAhead*>(self)->m_length; };
        io.seek = [](sf_count_t offset, int whence, void* self) { return static_cast<ReadAhead*>(self)->seek(offset, whence); };
        io.read = [](void* into, sf_count_t count, void* self) { return static_cast<ReadAhead*>(self)->read(into, count); };
        io.write = [](const void*, sf_count_t, void*) { return sf_count_t(0); };
        io.tell = [](void* self) { return static_cast<ReadAhead*>(self)->m_position; };
        return io;
    }

private:
    static constexpr sf_count_t kBlock = 64 * 1024;

    sf_count_t seek(sf_count_t offset, int whence)
    {
        const sf_count_t base = whence == SEEK_CUR ? m_position : whence == SEEK_END ? m_length
                                                                                     : 0;
        if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0)
            return -1;
        m_position = base + offset;
        return m_position;
    }

    sf_count_t read(void* into, sf_count_t count)
    {
        auto* out = static_cast<char*>(into);
        sf_count_t done = 0;
        while (done < count) {
            const sf_count_t inBlock = m_position - m_blockStart;
            if (inBlock >= 0 && inBlock < m_blockLength) {
                const sf_count_t n = std::min(count - done, m_blockLength - inBlock);
                std::memcpy(out + done, m_block.get() + inBlock, size_t(n));
                done += n;
                m_position += n;
            } else if (count - done >= kBlock) {
                // A read as large as a block goes straight into the caller's memory.
                const ssize_t got = readAt(out + done, count - done, m_position);
                if (got <= 0)
                    break;
                done += got;
                m_position += got;
            } else {
                m_blockStart = m_position;
                m_blockLength = std::max<ssize_t>(readAt(m_block.get(), kBlock, m_position), 0);
                if (m_blockLength == 0)
                    break;
            }
        }
        return done;
    }

    ssize_t readAt(char* into, sf_count_t count, sf_count_t at) const
    {
        ssize_t got;
        do
            got = ::pread(m_descriptor, into, size_t(count), off_t(at));
        while (got < 0 && errno == EINTR);
        return got;
    }

    int m_descriptor;
    sf_count_t m_length;
    sf_count_t m_position = 0;
    sf_count_t m_blockStart = 0;
    sf_count_t m_blockLength = 0;
    std::unique_ptr<char[]> m_block = std::make_unique_for_overwrite<char[]>(size_t(kBlock));
};

} // namespace

struct SoundFileReader::State {
    const SndfileLibrary* library = nullptr;
    int descriptor = -1;
    std::unique_ptr<ReadAhead> readAhead;
    SF_VIRTUAL_IO calls = ReadAhead::calls();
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
    state->readAhead = std::make_unique<ReadAhead>(state->descriptor, sf_count_t(opened.status.st_size));
    state->file = library->open_virtual(&state->calls, SFM_READ, &state->info, state->readAhead.get());
    if (!state->file) {
        // Sound files are opened by one thread at a time (the sound player's preparing is over
        // before the application's thread opens one): libsndfile's last error is this open's.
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

PcmFormat SoundFileReader::format() const
{
    return {m_state->info.samplerate, m_state->info.channels};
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
