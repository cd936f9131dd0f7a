#include "platform/sound/SndPlaySound.h"
#include "platform/sound/SoundPlayer.h"
#include "support/CapturedStderr.h"
#include "support/Fixtures.h"
#include "support/NullSinkServer.h"
#include "support/RecordingAudioOutput.h"
#include "support/SoundFiles.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

using namespace platform::winmm;
using support::AudioCall;

namespace {
// Allocations of at least this many bytes fail while it is not zero: memory running short, as it
// does for a long sound on a machine under pressure.
std::atomic<size_t> g_refuseAllocationsFrom{0};

// How the post that brings a decoded sound back to the application's thread fails.
enum class PostFailure { OutOfMemory,
                         Throws,
                         Refused };

// Runs waitForDecoding() with a deadline: should it still wait by then, a null call cuts the
// decoding so that the wait ends, and the caller fails instead of hanging.
bool waitForDecodingWithin(std::chrono::milliseconds deadline)
{
    bool cut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&cut] {
        cut = true;
        sndPlaySoundA(nullptr, 0);
    });
    watchdog.start(deadline);
    waitForDecoding();
    return !cut;
}

// The program's lines on stderr, for a failure's message.
QByteArray said(const support::CapturedStderr& captured)
{
    return captured.lines("tarbalun: ").join('\n');
}

// Whether stderr holds the program's one line for the sound at `path`, naming it whole and giving
// a reason that begins with `reason` (libsndfile's words may follow).
bool saidOnce(const support::CapturedStderr& captured, const QByteArray& path, const QString& reason)
{
    const QList<QByteArray> lines = captured.lines("tarbalun: ");
    return lines.size() == 1 && lines[0].startsWith("tarbalun: تشغيل الصوت «" + path + "»: " + reason.toUtf8());
}

// A FLAC file whose header declares `frames` mono frames and whose frames are all zero bytes: it
// opens as a sound, and not one frame of it decodes.
bool writeUndecodableFlac(const QString& path, int frames)
{
    if (!support::writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1,
                             support::distinctSamples(frames, 1, 15)))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // After "fLaC", metadata blocks: a byte whose top bit marks the last, and 24 bits of length.
    qsizetype block = 4;
    bool last = false;
    while (!last && block + 4 <= bytes.size()) {
        last = bytes[block] & 0x80;
        block += 4 + ((uchar(bytes[block + 1]) << 16) | (uchar(bytes[block + 2]) << 8) | uchar(bytes[block + 3]));
    }
    if (!last || block >= bytes.size())
        return false;
    bytes.replace(block, bytes.size() - block, QByteArray(bytes.size() - block, '\0'));
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Puts one file that cannot be played at a path: false when it cannot.
using MakeFile = std::function<bool(const QString& path)>;

} // namespace

Q_DECLARE_METATYPE(PostFailure)
Q_DECLARE_METATYPE(MakeFile)

void* operator new(std::size_t size)
{
    const size_t limit = g_refuseAllocationsFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

class TestSndPlaySound : public QObject {
    Q_OBJECT

private slots:
    void decodedSamplesArriveInOrder_data();
    void decodedSamplesArriveInOrder();
    void floatBeyondFullScaleIsClipped();
    void secondCallCutsTheFirst();
    void nullPathStops();
    void unreadableFileIsSilenceAndSaysWhyOnce_data();
    void unreadableFileIsSilenceAndSaysWhyOnce();
    void loopsOnlyWhenAsynchronous_data();
    void loopsOnlyWhenAsynchronous();
    void readsTheFileOnEveryCall();
    void outputThatCannotPlayGivesFalse();
    void deviceWithoutAudioServerGivesFalse();
    void longSoundIsDecodedAfterTheCallReturns();
    void eachCallTellsTheLengthItStarted_data();
    void eachCallTellsTheLengthItStarted();
    void callAfterItsCuePlaysWhatTheCueRead_data();
    void callAfterItsCuePlaysWhatTheCueRead();
    void readerOutOfMemoryIsSilence_data();
    void readerOutOfMemoryIsSilence();
    void newCallCutsASoundStillDecoding_data();
    void newCallCutsASoundStillDecoding();
    void soundThatCannotBePostedBackLeavesNothingWaiting_data();
    void soundThatCannotBePostedBackLeavesNothingWaiting();
    void longSoundHasNoGapWhileTheWindowIsBusy();
    void serverThatGoesAndComesBackIsFoundOnTheNextPress();
    void cuedSoundIsSilentUntilItsCall();
    void soundThreadCarriesItsName();
    void soundsCutInQuickSuccessionLeaveTheOutputWhole();
    void outputGoesBeforeTheApplication();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray native(const QString& path) { return QFile::encodeName(path); }
    bool writeTone(const QString& name, double seconds) const;

    // Beyond what the player decodes inside the call.
    static constexpr int kLongFrames = 300'000;

    QTemporaryDir m_dir;
};

void TestSndPlaySound::decodedSamplesArriveInOrder_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");

    QTest::newRow("16-bit mono 44.1 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 1 << 300;
    QTest::newRow("8-bit unsigned mono 22.05 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 22050 << 1 << 300;
    QTest::newRow("24-bit stereo 44.1 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 44100 << 2 << 300;
    QTest::newRow("24-bit stereo extensible 22.05 kHz") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24) << 22050 << 2 << 300;
    QTest::newRow("32-bit float stereo 22.05 kHz") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 22050 << 2 << 300;
    QTest::newRow("32-bit float mono 44.1 kHz") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 44100 << 1 << 300;
    // Files that span the reader's 64 KiB blocks several times over, read in blocks and past them.
    QTest::newRow("16-bit stereo, 160 KB") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << 40'000;
    QTest::newRow("24-bit mono, 96 KB and 3 bytes") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 22050 << 1 << 32'769;
    QTest::newRow("32-bit float mono, 400 KB") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 44100 << 1 << 100'000;
    QTest::newRow("FLAC 16-bit stereo, 100,000 frames") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100 << 2 << 100'000;
}

void TestSndPlaySound::decodedSamplesArriveInOrder()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, frames);
    // No stretch of the samples repeats, so that a block read from the wrong place shows. An 8-bit
    // file holds the top byte alone.
    std::vector<int16_t> expected(size_t(frames) * size_t(channels));
    std::mt19937 random(7);
    const int16_t mask = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 ? int16_t(0xff00) : int16_t(0xffff);
    std::generate(expected.begin(), expected.end(), [&] { return int16_t(int16_t(random()) & mask); });
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
        // Float files hold full scale as ±1.0, as the tools that write them do.
        std::vector<float> written(expected.size());
        std::transform(expected.begin(), expected.end(), written.begin(), [](int16_t s) { return s / 32768.0f; });
        QVERIFY(support::writeFloatSound(path("kind.wav"), rate, channels, written));
    } else {
        QVERIFY(support::writeSound(path("kind.wav"), format, rate, channels, expected));
    }
    support::ScopedRecordingOutput output;

    QCOMPARE(sndPlaySoundA(native(path("kind.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);

    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(1));
    QCOMPARE(plays[0].clip->sampleRate, rate);
    QCOMPARE(plays[0].clip->channels, channels);
    QCOMPARE(plays[0].clip->samples, expected);
}

void TestSndPlaySound::floatBeyondFullScaleIsClipped()
{
    QVERIFY(support::writeFloatSound(path("loud.wav"), 22050, 1, {0.25f, 1.5f, -1.5f, -0.25f}));
    support::ScopedRecordingOutput output;

    QCOMPARE(sndPlaySoundA(native(path("loud.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);

    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(1));
    const std::vector<int16_t>& samples = plays[0].clip->samples;
    QCOMPARE(samples.size(), size_t(4));
    QCOMPARE(samples, (std::vector<int16_t>{8192, 32767, -32768, -8192}));
}

void TestSndPlaySound::secondCallCutsTheFirst()
{
    QVERIFY(support::writeWav16(path("first.wav"), support::distinctSamples(50, 1, 1)));
    QVERIFY(support::writeWav16(path("second.wav"), support::distinctSamples(50, 1, 2)));
    support::ScopedRecordingOutput output;

    sndPlaySoundA(native(path("first.wav")).constData(), SND_ASYNC | SND_NODEFAULT);
    sndPlaySoundA(native(path("second.wav")).constData(), SND_ASYNC | SND_NODEFAULT);

    const std::vector<AudioCall>& calls = output.log().calls;
    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(2));
    QCOMPARE(plays[1].clip->samples, support::distinctSamples(50, 1, 2));
    const auto firstPlay = std::find_if(calls.begin(), calls.end(), [](const AudioCall& c) { return c.kind == AudioCall::Play; });
    const auto secondPlay = std::find_if(firstPlay + 1, calls.end(), [](const AudioCall& c) { return c.kind == AudioCall::Play; });
    QVERIFY2(std::any_of(firstPlay + 1, secondPlay, [](const AudioCall& c) { return c.kind == AudioCall::Stop; }),
             "the first sound is not stopped before the second starts");
}

void TestSndPlaySound::nullPathStops()
{
    QVERIFY(support::writeWav16(path("playing.wav"), support::distinctSamples(50, 1, 1)));
    support::ScopedRecordingOutput output;
    sndPlaySoundA(native(path("playing.wav")).constData(), SND_ASYNC | SND_NODEFAULT);
    output.log().calls.clear();

    sndPlaySoundA(nullptr, 0);

    QVERIFY(output.log().plays().empty());
    QVERIFY(!output.log().calls.empty());
    QCOMPARE(output.log().calls.back().kind, AudioCall::Stop);
}

void TestSndPlaySound::unreadableFileIsSilenceAndSaysWhyOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<MakeFile>("make");
    // What the call answers: a long sound's decoding, and whether it fails, follows the call.
    QTest::addColumn<int>("answer");
    // How the one line on stderr gives the reason; libsndfile's words may follow.
    QTest::addColumn<QString>("reason");

    const auto bytes = [](const QByteArray& content) {
        return MakeFile([content](const QString& path) { return support::writeFile(path, content); });
    };
    const auto sound = [](int rate, int channels, int frames) {
        return MakeFile([=](const QString& path) {
            return support::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels,
                                       support::distinctSamples(frames, channels, 1));
        });
    };
    const QString unknown = QStringLiteral("الملف ليس صوتًا بصيغة معروفة أو ترويسته تالفة (");

    QTest::newRow("missing") << "missing.wav" << MakeFile([](const QString&) { return true; }) << 0
                             << "الملف غير موجود (";
    QTest::newRow("empty") << "empty.wav" << bytes({}) << 0 << "الملف فارغ";
    QTest::newRow("random bytes") << "random.wav" << bytes(support::randomBytes(4096, 7)) << 0 << unknown;
    QTest::newRow("header without data") << "header.wav" << bytes(QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16))
                                         << 0 << unknown;
    QTest::newRow("a directory") << "directory.wav"
                                 << MakeFile([](const QString& path) { return QDir().mkpath(path); }) << 0
                                 << "المسار مجلد لا ملف";
    QTest::newRow("a named pipe nobody writes to")
        << "pipe.wav" << MakeFile([](const QString& path) { return ::mkfifo(native(path).constData(), 0600) == 0; })
        << 0 << "المسار ليس ملفًا عاديًا";
    QTest::newRow("a header of no samples") << "nothing.wav" << sound(22050, 1, 0) << 0 << "الصوت لا يحوي أي عيّنة";
    QTest::newRow("nine channels") << "nine.wav" << sound(22050, 9, 50) << 0 << "عدد قنوات الصوت 9 ";
    QTest::newRow("500 samples a second") << "slow.wav" << sound(500, 1, 50) << 0 << "معدّل عيّنات الصوت 500 ";
    QTest::newRow("a long sound of no decodable frame")
        << "undecodable.flac"
        << MakeFile([](const QString& path) { return writeUndecodableFlac(path, kLongFrames); }) << 1
        << "تعذّر فكّ أي إطار من بيانات الصوت";
}

// A sound that cannot be read is silence and one line on stderr that names the file and says why,
// whether it is refused inside the call or on the thread that decodes a long sound.
void TestSndPlaySound::unreadableFileIsSilenceAndSaysWhyOnce()
{
    QFETCH(QString, name);
    QFETCH(MakeFile, make);
    QFETCH(int, answer);
    QFETCH(QString, reason);
    QVERIFY(make(path(name)));
    support::ScopedRecordingOutput output;
    support::CapturedStderr captured;

    QCOMPARE(sndPlaySoundA(native(path(name)).constData(), SND_LOOP | SND_NODEFAULT), answer);
    QVERIFY(waitForDecodingWithin(std::chrono::seconds(10)));

    QVERIFY(output.log().plays().empty());
    QVERIFY2(saidOnce(captured, native(path(name)), reason), said(captured).constData());
}

void TestSndPlaySound::loopsOnlyWhenAsynchronous_data()
{
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("loops");

    QTest::newRow("loop and no default (the lesson's 10)") << uint(SND_LOOP | SND_NODEFAULT) << false;
    QTest::newRow("loop alone") << uint(SND_LOOP) << false;
    QTest::newRow("loop and async") << uint(SND_LOOP | SND_ASYNC) << true;
    QTest::newRow("loop, async and no default") << uint(SND_LOOP | SND_ASYNC | SND_NODEFAULT) << true;
    QTest::newRow("async alone") << uint(SND_ASYNC) << false;
    QTest::newRow("no flags") << 0u << false;
}

void TestSndPlaySound::loopsOnlyWhenAsynchronous()
{
    QFETCH(uint, flags);
    QFETCH(bool, loops);
    QVERIFY(support::writeWav16(path("loop.wav"), support::distinctSamples(50, 1, 3)));
    support::ScopedRecordingOutput output;

    QCOMPARE(sndPlaySoundA(native(path("loop.wav")).constData(), flags), 1);

    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(1));
    QCOMPARE(plays[0].loop, loops);
}

void TestSndPlaySound::readsTheFileOnEveryCall()
{
    support::ScopedRecordingOutput output;
    QVERIFY(support::writeWav16(path("same.wav"), support::distinctSamples(60, 1, 4)));
    sndPlaySoundA(native(path("same.wav")).constData(), SND_LOOP | SND_NODEFAULT);
    QVERIFY(support::writeSound(path("same.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2,
                                support::distinctSamples(40, 2, 5)));
    sndPlaySoundA(native(path("same.wav")).constData(), SND_LOOP | SND_NODEFAULT);

    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(2));
    QCOMPARE(plays[0].clip->samples, support::distinctSamples(60, 1, 4));
    QCOMPARE(plays[1].clip->samples, support::distinctSamples(40, 2, 5));
    QCOMPARE(plays[1].clip->channels, 2);
    QCOMPARE(plays[1].clip->sampleRate, 44100);
}

void TestSndPlaySound::outputThatCannotPlayGivesFalse()
{
    QVERIFY(support::writeWav16(path("refused.wav"), support::distinctSamples(50, 1, 6)));
    auto log = std::make_shared<support::AudioLog>();
    replaceAudioOutput(std::make_unique<support::RecordingAudioOutput>(log, false));

    const int32_t result = sndPlaySoundA(native(path("refused.wav")).constData(), SND_ASYNC | SND_NODEFAULT);
    replaceAudioOutput(nullptr);

    QCOMPARE(result, 0);
    QCOMPARE(log->plays().size(), size_t(1));
}

// main() points the audio client at a server that does not exist before the application starts.
void TestSndPlaySound::deviceWithoutAudioServerGivesFalse()
{
    QVERIFY(support::writeWav16(path("device.wav"), support::distinctSamples(2000, 1, 7)));
    replaceAudioOutput(nullptr);
    static int messages = 0;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        ++messages;
        previous(type, context, text);
    });

    // The first press begins connecting, on the output's own thread; once that has failed, every
    // press knows there is no server.
    QTRY_COMPARE(sndPlaySoundA(native(path("device.wav")).constData(), SND_LOOP | SND_NODEFAULT), 0);
    for (int press = 0; press < 5; ++press)
        QCOMPARE(sndPlaySoundA(native(path("device.wav")).constData(), SND_LOOP | SND_NODEFAULT), 0);
    sndPlaySoundA(nullptr, 0);
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);

    // A word that the server is missing is fine; one for every press is a flood.
    QVERIFY2(messages <= 2, qPrintable(QString::number(messages)));
}

// A long sound's decoding does not hold the caller: the call returns before the clip reaches the
// output, and the clip arrives whole through the application's events.
void TestSndPlaySound::longSoundIsDecodedAfterTheCallReturns()
{
    QVERIFY(support::writeWav16(path("long.wav"), support::distinctSamples(kLongFrames, 1, 8)));
    support::ScopedRecordingOutput output;

    QCOMPARE(sndPlaySoundA(native(path("long.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
    QVERIFY(output.log().plays().empty());
    waitForDecoding();

    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(1));
    QVERIFY(plays[0].clip->samples == support::distinctSamples(kLongFrames, 1, 8));
}

void TestSndPlaySound::eachCallTellsTheLengthItStarted_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<qint64>>("told");

    // 11025 frames at 22050 Hz is 500 ms; the long sound's 300000 frames are 13605 ms.
    QTest::newRow("a short sound") << QStringList{"short.wav"} << QList<qint64>{500};
    QTest::newRow("a long sound, once decoded") << QStringList{"long.wav"} << QList<qint64>{13605};
    QTest::newRow("a missing file") << QStringList{"missing.wav"} << QList<qint64>{0};
    QTest::newRow("a null path") << QStringList{QString()} << QList<qint64>{0};
    QTest::newRow("a long sound cut while decoding") << QStringList{"long.wav", "short.wav"} << QList<qint64>{500};
}

// Whoever waits for a sound's end (the window's spoken confirmation) learns from the player when
// it starts and how long it lasts, for sounds decoded in the call and after it alike.
void TestSndPlaySound::eachCallTellsTheLengthItStarted()
{
    QFETCH(QStringList, calls);
    QFETCH(QList<qint64>, told);
    QVERIFY(support::writeWav16(path("short.wav"), support::distinctSamples(11025, 1, 3)));
    QVERIFY(support::writeWav16(path("long.wav"), support::distinctSamples(kLongFrames, 1, 8)));
    support::ScopedRecordingOutput output;
    QObject listener;
    QList<qint64> lengths;
    onSoundStarted(&listener, [&lengths](std::chrono::milliseconds length) { lengths << length.count(); });

    for (const QString& call : calls)
        sndPlaySoundA(call.isNull() ? nullptr : native(path(call)).constData(), SND_ASYNC | SND_NODEFAULT);
    waitForDecoding();
    QTest::qWait(50);
    QCOMPARE(lengths, told);
}

void TestSndPlaySound::callAfterItsCuePlaysWhatTheCueRead_data()
{
    // Steps: "cue F" readies F for the lesson's flags, "call F" (or "call" for a null path) plays
    // it with them, "loop F" with SND_LOOP | SND_ASYNC; "rewrite" replaces a.wav; "drop" drops
    // the cue. Played: each clip that reached the output, by its samples' seed. Told: the lengths
    // the calls told. Said: the lines on stderr.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("played");
    QTest::addColumn<QList<qint64>>("told");
    QTest::addColumn<int>("said");

    QTest::newRow("the same file, replaced after its cue")
        << QStringList{"cue a.wav", "rewrite", "call a.wav"} << QList<int>{1} << QList<qint64>{500} << 0;
    QTest::newRow("a call for another file")
        << QStringList{"cue a.wav", "call b.wav"} << QList<int>{2} << QList<qint64>{500} << 0;
    QTest::newRow("the same file with other flags")
        << QStringList{"cue a.wav", "rewrite", "loop a.wav"} << QList<int>{3} << QList<qint64>{300} << 0;
    QTest::newRow("a dropped cue") << QStringList{"cue a.wav", "drop"} << QList<int>{} << QList<qint64>{} << 0;
    QTest::newRow("a cue ended by a null path") << QStringList{"cue a.wav", "call"} << QList<int>{} << QList<qint64>{0} << 0;
    QTest::newRow("a missing file, said at its cue") << QStringList{"cue missing.wav", "call missing.wav"} << QList<int>{}
                                                     << QList<qint64>{0} << 1;
    QTest::newRow("a long file, left to its call")
        << QStringList{"cue long.wav", "call long.wav"} << QList<int>{8} << QList<qint64>{13605} << 0;
}

// A key's press readies its sound and the release plays it: the call after a cue plays what the
// cue read, without reading the file again, and a call for anything else, a null path or a drop
// leaves nothing cued behind.
void TestSndPlaySound::callAfterItsCuePlaysWhatTheCueRead()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, played);
    QFETCH(QList<qint64>, told);
    QFETCH(int, said);
    // 11025 frames at 22050 Hz is 500 ms.
    QVERIFY(support::writeWav16(path("a.wav"), support::distinctSamples(11025, 1, 1)));
    QVERIFY(support::writeWav16(path("b.wav"), support::distinctSamples(11025, 1, 2)));
    QVERIFY(support::writeWav16(path("long.wav"), support::distinctSamples(kLongFrames, 1, 8)));
    support::ScopedRecordingOutput output;
    support::CapturedStderr captured;
    QObject listener;
    QList<qint64> lengths;
    onSoundStarted(&listener, [&lengths](std::chrono::milliseconds length) { lengths << length.count(); });
    constexpr uint32_t lesson = SND_LOOP | SND_NODEFAULT;

    for (const QString& step : steps) {
        const QString verb = step.section(u' ', 0, 0);
        const QString file = step.section(u' ', 1);
        const QByteArray named = file.isEmpty() ? QByteArray() : native(path(file));
        if (verb == u"cue")
            cueSound(named.constData(), lesson);
        else if (verb == u"call")
            sndPlaySoundA(named.isNull() ? nullptr : named.constData(), lesson);
        else if (verb == u"loop")
            sndPlaySoundA(named.constData(), SND_LOOP | SND_ASYNC);
        else if (verb == u"drop")
            dropCuedSound();
        else if (verb == u"rewrite")
            QVERIFY(support::writeWav16(path("a.wav"), support::distinctSamples(6615, 1, 3)));
    }
    waitForDecoding();
    QTest::qWait(50);

    QList<int> seeds;
    for (const AudioCall& play : output.log().plays())
        for (int seed : {1, 2, 3, 8})
            if (play.clip->samples == support::distinctSamples(int(play.clip->samples.size()), 1, seed))
                seeds << seed;
    QCOMPARE(seeds, played);
    QCOMPARE(lengths, told);
    QCOMPARE(captured.lines("tarbalun: ").size(), said);
    QVERIFY2(!platform::soundPlayer().output().startCued(), "a sound is left cued");
}

// Memory that runs out while a sound is read is silence and a line on stderr, on the thread that
// reads inside the call and on the one that reads a long sound, and the next sound plays.
void TestSndPlaySound::readerOutOfMemoryIsSilence_data()
{
    QTest::addColumn<int>("frames");
    QTest::newRow("read inside the call") << 150'000;
    QTest::newRow("read on a thread of its own") << kLongFrames;
}

void TestSndPlaySound::readerOutOfMemoryIsSilence()
{
    QFETCH(int, frames);
    QVERIFY(support::writeWav16(path("starved.wav"), support::distinctSamples(frames, 1, 12)));
    QVERIFY(support::writeWav16(path("after.wav"), support::distinctSamples(50, 1, 13)));
    support::ScopedRecordingOutput output;

    {
        support::CapturedStderr captured;
        g_refuseAllocationsFrom = 256 * 1024;
        sndPlaySoundA(native(path("starved.wav")).constData(), SND_ASYNC | SND_NODEFAULT);
        waitForDecoding();
        g_refuseAllocationsFrom = 0;
        QVERIFY(output.log().plays().empty());
        QVERIFY2(saidOnce(captured, native(path("starved.wav")), "الذاكرة لا تكفي لفكّ الصوت"), said(captured).constData());
    }

    QCOMPARE(sndPlaySoundA(native(path("after.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(1));
    QCOMPARE(plays[0].clip->samples, support::distinctSamples(50, 1, 13));
}

void TestSndPlaySound::newCallCutsASoundStillDecoding_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("seed");
    // Whether the first sound is decoded and already posted to the application's thread, where
    // it waits unplayed, when the new call comes.
    QTest::addColumn<bool>("firstPosted");

    QTest::newRow("a short sound") << "short.wav" << 9 << false;
    QTest::newRow("another long sound") << "long2.wav" << 10 << false;
    QTest::newRow("a null path") << QString() << 0 << false;
    QTest::newRow("a short sound, the first posted") << "short.wav" << 9 << true;
    QTest::newRow("another long sound, the first posted") << "long2.wav" << 10 << true;
    QTest::newRow("a null path, the first posted") << QString() << 0 << true;
}

void TestSndPlaySound::newCallCutsASoundStillDecoding()
{
    QFETCH(QString, next);
    QFETCH(int, seed);
    QFETCH(bool, firstPosted);
    QVERIFY(support::writeWav16(path("long.wav"), support::distinctSamples(kLongFrames, 1, 8)));
    QVERIFY(support::writeWav16(path("long2.wav"), support::distinctSamples(kLongFrames, 1, 10)));
    QVERIFY(support::writeWav16(path("short.wav"), support::distinctSamples(50, 1, 9)));
    support::ScopedRecordingOutput output;
    std::atomic<bool> posted{false};
    platform::PostFunction real;
    real = platform::replacePost([&real, &posted](QObject* context, std::function<void()> call) {
        const bool sent = real(context, std::move(call));
        posted = true;
        return sent;
    });
    const auto restore = qScopeGuard([&real] { platform::replacePost(std::move(real)); });
    support::CapturedStderr captured;

    sndPlaySoundA(native(path("long.wav")).constData(), SND_ASYNC | SND_NODEFAULT);
    if (firstPosted) {
        // Without running the application's events, which would play it.
        for (int tries = 0; !posted && tries < 1000; ++tries)
            QThread::msleep(10);
        QVERIFY(posted);
    }
    sndPlaySoundA(next.isEmpty() ? nullptr : native(path(next)).constData(), SND_ASYNC | SND_NODEFAULT);
    waitForDecoding();
    // Whatever the first decoding had reached by now, nothing of it may turn up later either.
    QTest::qWait(50);

    // A sound cut by a newer call did not fail.
    QVERIFY2(said(captured).isEmpty(), said(captured).constData());
    const auto plays = output.log().plays();
    if (next.isEmpty()) {
        QVERIFY(plays.empty());
        return;
    }
    QCOMPARE(plays.size(), size_t(1));
    QVERIFY(plays[0].clip->samples == support::distinctSamples(next == "short.wav" ? 50 : kLongFrames, 1, seed));
}

void TestSndPlaySound::soundThatCannotBePostedBackLeavesNothingWaiting_data()
{
    QTest::addColumn<PostFailure>("failure");
    QTest::addColumn<bool>("decodable");
    // The one line on stderr for the lost sound: a press says why it is silent once.
    QTest::addColumn<QString>("reason");

    QTest::newRow("memory runs out") << PostFailure::OutOfMemory << true << "الذاكرة لا تكفي لفكّ الصوت";
    QTest::newRow("the post throws") << PostFailure::Throws << true << "تعذّر تشغيل الصوت بعد فكّه";
    QTest::newRow("the post is refused") << PostFailure::Refused << true << "تعذّر تشغيل الصوت بعد فكّه";
    QTest::newRow("the post of a sound that did not decode is refused")
        << PostFailure::Refused << false << "تعذّر فكّ أي إطار من بيانات الصوت";
}

// A long sound whose post back to the application's thread fails is silence: nothing waits for
// it, and the next long sound decodes, plays and tells its length.
void TestSndPlaySound::soundThatCannotBePostedBackLeavesNothingWaiting()
{
    QFETCH(PostFailure, failure);
    QFETCH(bool, decodable);
    QFETCH(QString, reason);
    if (decodable)
        QVERIFY(support::writeWav16(path("lost.wav"), support::distinctSamples(kLongFrames, 1, 14)));
    else
        QVERIFY(writeUndecodableFlac(path("lost.wav"), kLongFrames));
    QVERIFY(support::writeWav16(path("long.wav"), support::distinctSamples(kLongFrames, 1, 8)));
    support::ScopedRecordingOutput output;
    QObject listener;
    QList<qint64> lengths;
    onSoundStarted(&listener, [&lengths](std::chrono::milliseconds length) { lengths << length.count(); });

    {
        platform::PostFunction real = platform::replacePost([failure](QObject*, std::function<void()>) -> bool {
            switch (failure) {
            case PostFailure::OutOfMemory: throw std::bad_alloc();
            case PostFailure::Throws: throw std::runtime_error("the event queue is gone");
            case PostFailure::Refused: return false;
            }
            return false;
        });
        const auto restore = qScopeGuard([&real] { platform::replacePost(std::move(real)); });
        support::CapturedStderr captured;
        QCOMPARE(sndPlaySoundA(native(path("lost.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
        QVERIFY2(waitForDecodingWithin(std::chrono::seconds(10)), "waitForDecoding() waits for a post that failed");
        QVERIFY2(saidOnce(captured, native(path("lost.wav")), reason), said(captured).constData());
    }
    QVERIFY(output.log().plays().empty());
    QVERIFY(lengths.isEmpty());

    QCOMPARE(sndPlaySoundA(native(path("long.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
    QVERIFY2(waitForDecodingWithin(std::chrono::seconds(10)), "waitForDecoding() does not return after a failed post");
    const auto plays = output.log().plays();
    QCOMPARE(plays.size(), size_t(1));
    QVERIFY(plays[0].clip->samples == support::distinctSamples(kLongFrames, 1, 8));
    QCOMPARE(lengths, QList<qint64>{13605});
}

namespace {

// Points the sound player at a private server for one test, and back at no server after it.
class ServerScope {
public:
    explicit ServerScope(const support::NullSinkServer& server)
        : m_server(qgetenv("PULSE_SERVER"))
        , m_config(qgetenv("PULSE_CLIENTCONFIG"))
    {
        server.pointClientsHere();
        replaceAudioOutput(nullptr);
    }
    ~ServerScope()
    {
        qputenv("PULSE_SERVER", m_server);
        if (m_config.isNull())
            qunsetenv("PULSE_CLIENTCONFIG");
        else
            qputenv("PULSE_CLIENTCONFIG", m_config);
        replaceAudioOutput(nullptr);
    }
    ServerScope(const ServerScope&) = delete;
    ServerScope& operator=(const ServerScope&) = delete;

private:
    QByteArray m_server;
    QByteArray m_config;
};

// The loud stretch of a recording: its length in 10 ms windows and the quiet windows inside it.
struct LoudStretch {
    int windows = 0;
    int gaps = 0;
};

LoudStretch loudStretch(const std::vector<bool>& loud)
{
    const auto first = std::find(loud.begin(), loud.end(), true);
    if (first == loud.end())
        return {};
    const auto last = std::find(loud.rbegin(), loud.rend(), true).base();
    return {int(last - first), int(std::count(first, last, false))};
}

// Whether about half a second of loud sound reached the sink after `mark`.
bool heardSince(const support::NullSinkServer& server, qint64 mark)
{
    QTest::qWait(1500);
    return loudStretch(server.loudWindows(mark)).windows >= 45;
}

} // namespace

bool TestSndPlaySound::writeTone(const QString& name, double seconds) const
{
    constexpr int rate = 22050;
    std::vector<int16_t> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16000 * std::sin(2 * M_PI * 440 * double(i) / rate));
    return support::writeWav16(path(name), samples, rate);
}

// The server's requests are answered from the client library's thread: a window that is busy
// 150 ms of every 250 ms must not break a long sound anywhere.
void TestSndPlaySound::longSoundHasNoGapWhileTheWindowIsBusy()
{
    QVERIFY(writeTone("tone.wav", 15));
    support::NullSinkServer server;
    ServerScope scope(server);
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    const qint64 mark = server.mark();

    QCOMPARE(sndPlaySoundA(native(path("tone.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < 16500) {
        QThread::msleep(150);
        QTest::qWait(100);
    }

    const LoudStretch heard = loudStretch(server.loudWindows(mark));
    qInfo("a 15 s tone under a busy window: loud for %d ms with %d gaps", heard.windows * 10, heard.gaps);
    QCOMPARE(heard.gaps, 0);
    // Judged in 10 ms windows, and the stream's first period may fall short.
    QVERIFY2(heard.windows >= 1497 && heard.windows <= 1502, qPrintable(QString::number(heard.windows)));
}

// A server that dies is noticed on the next press, which fails quietly; once a server answers again
// the next press plays through it, without a restart of the program.
void TestSndPlaySound::serverThatGoesAndComesBackIsFoundOnTheNextPress()
{
    QVERIFY(writeTone("short.wav", 0.5));
    const QByteArray file = native(path("short.wav"));
    support::NullSinkServer server;
    ServerScope scope(server);
    QString why;

    QVERIFY2(server.start(&why), qPrintable(why));
    qint64 mark = server.mark();
    QCOMPARE(sndPlaySoundA(file.constData(), SND_ASYNC | SND_NODEFAULT), 1);
    QVERIFY2(heardSince(server, mark), "the first server does not play the sound");

    server.kill();
    // The client library notices the closed connection on its own thread, a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(sndPlaySoundA(file.constData(), SND_ASYNC | SND_NODEFAULT), 0, 10000);

    QVERIFY2(server.start(&why), qPrintable(why));
    mark = server.mark();
    // The press finds the last connection failed (false) and begins a new one, which its sound
    // waits for.
    sndPlaySoundA(file.constData(), SND_ASYNC | SND_NODEFAULT);
    QVERIFY2(heardSince(server, mark), "the server started again does not play the sound");
}

// A cued sound waits on the server, silent, for its call, which then has only to start it; one
// whose call never comes leaves nothing there. A call right after its cue, before the server has
// created the stream (a typed letter presses and releases its key at once), plays all the same.
void TestSndPlaySound::cuedSoundIsSilentUntilItsCall()
{
    QVERIFY(writeTone("cued.wav", 0.5));
    const QByteArray file = native(path("cued.wav"));
    constexpr uint32_t lesson = SND_LOOP | SND_NODEFAULT;
    support::NullSinkServer server;
    ServerScope scope(server);
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));

    qint64 mark = server.mark();
    cueSound(file.constData(), lesson);
    QTRY_COMPARE_WITH_TIMEOUT(server.otherStreams(), 1, 5000);
    QTest::qWait(700);
    QCOMPARE(loudStretch(server.loudWindows(mark)).windows, 0);
    mark = server.mark();
    QCOMPARE(sndPlaySoundA(file.constData(), lesson), 1);
    QVERIFY2(heardSince(server, mark), "the cued sound is not heard once called");

    QTRY_COMPARE_WITH_TIMEOUT(server.otherStreams(), 0, 10000);
    mark = server.mark();
    cueSound(file.constData(), lesson);
    QTRY_COMPARE_WITH_TIMEOUT(server.otherStreams(), 1, 5000);
    dropCuedSound();
    QTRY_COMPARE_WITH_TIMEOUT(server.otherStreams(), 0, 5000);
    QTest::qWait(700);
    QCOMPARE(loudStretch(server.loudWindows(mark)).windows, 0);

    mark = server.mark();
    cueSound(file.constData(), lesson);
    QCOMPARE(sndPlaySoundA(file.constData(), lesson), 1);
    QVERIFY2(heardSince(server, mark), "a sound called right after its cue is not heard");
}

// Whoever looks at the running program (gdb, top -H) finds the thread that feeds the server by name.
void TestSndPlaySound::soundThreadCarriesItsName()
{
    QVERIFY(writeTone("short.wav", 0.2));
    support::NullSinkServer server;
    ServerScope scope(server);
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));

    QCOMPARE(sndPlaySoundA(native(path("short.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
    const auto threadNames = [] {
        QStringList names;
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll().trimmed());
        }
        return names;
    };
    QTRY_VERIFY2(threadNames().contains(QStringLiteral("tarbalun-sound")), qPrintable(threadNames().join(u' ')));
}

// Every press cuts the sound before it, at every point of its life: before the server has created
// its stream, while the server's thread asks it for data, while it drains. The teardown must leave
// nothing behind that a later callback could touch, no stream on the server (a server takes a few
// hundred per sink, then refuses), and the output must still play afterwards.
void TestSndPlaySound::soundsCutInQuickSuccessionLeaveTheOutputWhole()
{
    QVERIFY(writeTone("blip.wav", 0.05));
    QVERIFY(writeTone("last.wav", 0.5));
    support::NullSinkServer server;
    ServerScope scope(server);
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));

    // Cued or not, called or dropped: a cue's stream is cut at every point of its life too.
    const QByteArray blip = native(path("blip.wav"));
    for (int press = 0; press < 400; ++press) {
        if (press % 2)
            cueSound(blip.constData(), SND_ASYNC | SND_NODEFAULT);
        if (press % 7 == 1)
            QTest::qWait(press % 30);
        if (press % 5 == 1)
            dropCuedSound();
        else
            QCOMPARE(sndPlaySoundA(blip.constData(), SND_ASYNC | SND_NODEFAULT), 1);
        if (press % 3 == 0)
            QTest::qWait(press % 70);
    }
    const qint64 mark = server.mark();
    QCOMPARE(sndPlaySoundA(native(path("last.wav")).constData(), SND_ASYNC | SND_NODEFAULT), 1);
    QVERIFY2(heardSince(server, mark), "the output plays nothing after the quick presses");
    // The last stream goes once played.
    QTRY_COMPARE_WITH_TIMEOUT(server.otherStreams(), 0, 10000);
}

namespace {

const char* const kLifetimeProbe = "--output-lifetime-probe";

// Notes whether the application still existed when the sound player let go of its output.
class LifetimeProbe : public platform::AudioOutput {
public:
    static inline bool released = false;
    static inline bool applicationAlive = false;

    ~LifetimeProbe() override
    {
        released = true;
        applicationAlive = QCoreApplication::instance() != nullptr;
    }
    bool play(std::shared_ptr<const platform::PcmClip>, bool) override { return true; }
    void stop() override {}
};

// The child process of outputGoesBeforeTheApplication: an application that plays and ends.
int runLifetimeProbe(int argc, char** argv)
{
    {
        QApplication app(argc, argv);
        replaceAudioOutput(std::make_unique<LifetimeProbe>());
    }
    return LifetimeProbe::released && LifetimeProbe::applicationAlive ? 0 : 1;
}

} // namespace

// The device output's sink must not outlive the audio engine, which goes with the application: a
// program that ends after a lesson would crash on its way out.
void TestSndPlaySound::outputGoesBeforeTheApplication()
{
    QProcess probe;
    probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kLifetimeProbe)});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2(probe.exitCode() == 0, "the sound player keeps its output after the application is gone");
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[argc - 1], kLifetimeProbe) == 0)
        return runLifetimeProbe(argc, argv);
    const QString nowhere = QDir::temp().filePath(QStringLiteral("tarbalun-no-audio-server-%1/native")
                                                      .arg(QCoreApplication::applicationPid()));
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(nowhere));
    QApplication app(argc, argv);
    TestSndPlaySound test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sndplaysound.moc"
