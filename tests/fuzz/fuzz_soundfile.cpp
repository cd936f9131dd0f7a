// The sound-file reader over any file: it yields nothing, and says why, or a clip whose layout is
// whole (a positive rate, at least one channel, a whole number of frames) and within the size
// allowed.

#include "FuzzFile.h"
#include "platform/sound/SoundFile.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {
fuzz::FuzzFile* g_file = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(fuzz::dropMessages);
    g_file = new fuzz::FuzzFile("sound.wav");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray path = QFile::encodeName(g_file->write(data, size));
    // As sndPlaySoundA reads a file: open reads the header, read decodes the whole of it.
    QByteArray why;
    const std::unique_ptr<platform::SoundFileReader> reader = platform::SoundFileReader::open(path, why);
    const auto clip = reader ? reader->read(why) : nullptr;
    // Every refusal has its line on stderr, and a sound that plays has none.
    if (clip ? !why.isEmpty() : why.isEmpty())
        std::abort();
    if (!clip)
        return 0;
    if (clip->sampleRate <= 0 || clip->channels <= 0 || clip->samples.size() % size_t(clip->channels) != 0
        || qint64(clip->samples.size() * sizeof(int16_t)) > platform::kMaxSoundBytes)
        std::abort();
    return 0;
}
