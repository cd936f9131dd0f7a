/*
 * Tests Form1's letter lessons: for each test, init points the application directory at a fresh
 * temporary folder and surrounds a new Form1 with a recording audio output and an error recorder.
 * The tests then write the letter's picture and sound files, press keypad buttons and check Img1,
 * the played clips and the reported errors. A lesson's files are read when the key is pressed, not
 * when the form is shown, so tests may write or replace them after init. A press readies a sound
 * cue and the click's release plays it; a lesson that does not happen drops its cue.
 */
#include "main_window/Form1.h"
#include "main_window/Form1Design.h"
#include "platform/forms/ImageView.h"
#include "support/Fixtures.h"
#include "support/RecordingAudioOutput.h"
#include "support/SoundFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

using support::AudioCall;

// Each test starts from a new form over an empty lesson directory, so no file or picture carries
// over from the test before.
class TestShowLetter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachKeyReachesItsOwnFiles_data();
    void eachKeyReachesItsOwnFiles();
    void pictureFillsTheFrame_data();
    void pictureFillsTheFrame();
    void sameLetterTwiceReadsBothFilesAgain();
    void badPictureChangesNothing_data();
    void badPictureChangesNothing();
    void missingSoundShowsThePictureInSilence();
    void directoryOutsideTheCodePageStillPlays();
    void fileNamesKeepTheirCase();
    void pictureIsOnScreenBeforeTheSoundStarts_data();
    void pictureIsOnScreenBeforeTheSoundStarts();
    void firstLessonDecodesAtTheFramesSize();
    void clickPlaysWhatItsPressReadied();
    void keyReleasedAwayGivesNoLesson();
    void releaseStartsTheReadiedSoundFirst();

private:
    // Paths inside the temporary lesson directory, which init makes the application directory the
    // form reads from.
    QString lessonPath(const QString& name) const { return m_dir->filePath(name); }
    void press(const char* button);
    // Looked up again on each call instead of being kept, since every test gets a new form.
    platform::ImageView* img1() const { return m_form->findChild<platform::ImageView*>("Img1"); }
    QColor shownColourAt(QPoint point) const { return img1()->shownImage().pixelColor(point); }
    // Only the calls the log counts as plays; cues and dropped cues are left out.
    std::vector<AudioCall> plays() const { return m_sound->log().plays(); }

    // Declared in creation order; cleanup tears them down in the reverse order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<support::ScopedApplicationDirectory> m_directory;
    std::unique_ptr<support::ScopedRecordingOutput> m_sound;
    std::unique_ptr<support::ScopedErrorRecorder> m_errors;
    std::unique_ptr<Form1> m_form;
};

namespace {

// Img1 after a lesson: the outer size of Pic1 (8055 × 5055 twips) at the top-left of the frame.
const QRect kLessonGeometry(0, 0, 537, 337);

QColor letterColour(int index)
{
    // Spreads the 26 letters around the hue circle so each picture's colour differs; with integer
    // arithmetic index 13 gives hue 180 and index 25 gives 346.
    return QColor::fromHsv(index * 360 / 26, 200, 230);
}

} // namespace

// The form is built only after the directory, sound and error fixtures, so it reads from the
// temporary folder and everything it plays or reports is recorded.
void TestShowLetter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_directory = std::make_unique<support::ScopedApplicationDirectory>(m_dir->path());
    m_sound = std::make_unique<support::ScopedRecordingOutput>();
    m_errors = std::make_unique<support::ScopedErrorRecorder>();
    m_form = std::make_unique<Form1>();
    m_form->Show();
    // Showing the form with an empty directory must report nothing; every later error check counts
    // only what the test caused.
    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    // Any audio calls made while showing the form are cleared, so each test's play counts start at
    // zero.
    m_sound->log().calls.clear();
}

void TestShowLetter::cleanup()
{
    // The form goes first, while the recorders and the directory it was built over still exist.
    m_form.reset();
    m_errors.reset();
    m_sound.reset();
    m_directory.reset();
    m_dir.reset();
}

// click() goes through press and release, so the readied cue is played the way a real click plays
// it.
void TestShowLetter::press(const char* button)
{
    auto* control = m_form->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(control);
    control->click();
}

// One row per capital letter A to Z, named after the letter.
void TestShowLetter::eachKeyReachesItsOwnFiles_data()
{
    QTest::addColumn<QString>("letter");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        QTest::newRow(std::string(1, letter).c_str()) << QString(QChar(letter));
}

// Checks both the catalogue entry and the button: the button is found by its caption, and the
// entry is found by the letter's offset from A, so 'C' is index 2.
void TestShowLetter::eachKeyReachesItsOwnFiles()
{
    QFETCH(QString, letter);

    // The key as the user finds it: the keypad's button of that caption, whatever its name.
    QPushButton* control = nullptr;
    // Scanning every key in Frame1 also catches two keys that show the same caption.
    for (auto* key : m_form->findChild<QGroupBox*>("Frame1")->findChildren<QPushButton*>())
        if (key->text() == letter) {
            QVERIFY2(!control, "two keys show the same letter");
            control = key;
        }
    QVERIFY(control);
    const LetterEntry& entry = kLetterCatalogue[size_t(letter[0].unicode() - u'A')];
    QCOMPARE(QChar(entry.letter), letter[0]);
    QCOMPARE(entry.pictureFile(), letter + ".jpg");
    QCOMPARE(entry.soundFile(), letter.toLower() + ".wav");

    // Every letter's files lie side by side; the button must reach its own.
    for (int i = 0; i < 26; ++i) {
        const QChar other(u'A' + i);
        QVERIFY(support::writeJpeg(lessonPath(QString(other) + ".jpg"), support::filledImage({16, 16}, letterColour(i))));
        QVERIFY(support::writeWav16(lessonPath(QString(other.toLower()) + ".wav"), support::distinctSamples(20, 1, i)));
    }
    control->click();

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QCOMPARE(img1()->picture().path(), lessonPath(letter + ".jpg"));
    const auto played = plays();
    QCOMPARE(played.size(), size_t(1));
    // The played samples must be the ones generated from this letter's own index.
    QCOMPARE(played[0].clip->samples, support::distinctSamples(20, 1, letter[0].unicode() - u'A'));
    QCOMPARE(played[0].loop, false);
}

// Sizes below, equal to and above the 537 × 337 frame, plus strips far narrower or wider than it,
// all of which must end up stretched to the frame.
void TestShowLetter::pictureFillsTheFrame_data()
{
    QTest::addColumn<QSize>("pictureSize");

    QTest::newRow("smaller") << QSize(40, 30);
    QTest::newRow("the frame's size") << QSize(537, 337);
    QTest::newRow("twice the frame") << QSize(1074, 674);
    QTest::newRow("larger, another shape") << QSize(2000, 1500);
    QTest::newRow("wide strip") << QSize(1600, 120);
    QTest::newRow("tall strip") << QSize(96, 700);
}

void TestShowLetter::pictureFillsTheFrame()
{
    QFETCH(QSize, pictureSize);
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::quadrantImage(pictureSize)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(20, 1, 0)));

    // The second lesson starts from a view moved and shrunk, and must put it back.
    for (int lesson = 0; lesson < 2; ++lesson) {
        if (lesson == 1)
            img1()->setGeometry(0, 40, 30, 20);
        press("Command1");

        QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
        QCOMPARE(img1()->geometry(), kLessonGeometry);
        QVERIFY(img1()->stretch());
        const QImage shown = img1()->shownImage();
        // shownImage is measured in device pixels, so the expected size is the frame's size scaled
        // by the ratio.
        QCOMPARE(shown.size(), kLessonGeometry.size() * img1()->devicePixelRatioF());
        // The quadrants' middles land at the quarters of the frame: the whole picture is stretched
        // over it, nothing cropped, no proportion kept.
        const QPoint quarters[] = {{134, 84}, {402, 84}, {134, 252}, {402, 252}};
        // Each point is a quarter or three quarters of the frame's width and height: 537 / 4
        // rounds to 134 and 337 / 4 to 84.
        for (int q = 0; q < 4; ++q) {
            const QColor colour = shownColourAt(quarters[q] * img1()->devicePixelRatioF());
            QVERIFY2(support::closeColour(colour, support::quadrantColours()[size_t(q)]),
                     qPrintable(QStringLiteral("quadrant %1 shows %2").arg(q).arg(colour.name())));
        }
    }
    // One play per lesson, two in all.
    QCOMPARE(plays().size(), size_t(2));
}

void TestShowLetter::sameLetterTwiceReadsBothFilesAgain()
{
    // The middle of the 537 × 337 frame.
    const QPoint middle(268, 168);
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({120, 80}, Qt::red)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(40, 1, 1)));
    press("Command1");
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({120, 80}, Qt::blue)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(30, 1, 2)));
    // Read after the files were overwritten: the red picture is still on screen, since files are
    // only read again at the next press.
    const QColor firstColour = shownColourAt(middle);
    // Only the second press's sound is counted.
    m_sound->log().calls.clear();

    press("Command1");

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QVERIFY2(support::closeColour(firstColour, Qt::red), qPrintable(firstColour.name()));
    QVERIFY2(support::closeColour(shownColourAt(middle), Qt::blue), qPrintable(shownColourAt(middle).name()));
    const std::vector<AudioCall> plays = m_sound->log().plays();
    QCOMPARE(plays.size(), size_t(1));
    // The new, shorter clip must play, so the earlier clip was not reused.
    QCOMPARE(plays[0].clip->samples, support::distinctSamples(30, 1, 2));
}

namespace {

// A good JPEG whose entropy-coded data after the scan header are replaced by noise.
QByteArray scrambledJpeg()
{
    // Starts from a valid JPEG, so only the compressed data is damaged.
    QByteArray bytes = support::encodeJpeg(support::quadrantImage({400, 300}));
    const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    // The two bytes after the marker hold the scan header's length, big-endian, counting
    // themselves; the coded data begins right after that header.
    const qsizetype data = scan + 2 + ((uchar(bytes[scan + 2]) << 8) | uchar(bytes[scan + 3]));
    const QByteArray noise = support::randomBytes(int(bytes.size() - 2 - data), 23);
    // The header and the file's last two bytes are kept, so the file still has a JPEG's shape but
    // its data cannot be decoded.
    return bytes.left(data) + noise + bytes.right(2);
}

} // namespace

// Each row sets the picture's bytes, whether the file exists at all, and whether the bad picture
// comes at the first lesson or after a good one.
void TestShowLetter::badPictureChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    // On the first lesson the view is still as laid out, with stretching off.
    QTest::addColumn<bool>("firstLesson");

    const QByteArray jpeg = support::encodeJpeg(support::quadrantImage({400, 300}));
    const QByteArray png = support::encodePng(support::quadrantImage({400, 300}));
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("missing, first lesson") << QByteArray() << false << true;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("random bytes") << support::randomBytes(6000, 11) << true << false;
    QTest::newRow("text, not a picture") << QByteArray("H is for house.\n") << true << false;
    QTest::newRow("JPEG cut in half") << jpeg.left(jpeg.size() / 2) << true << false;
    QTest::newRow("JPEG cut in half, first lesson") << jpeg.left(jpeg.size() / 2) << true << true;
    QTest::newRow("JPEG with scrambled data") << scrambledJpeg() << true << false;
    QTest::newRow("PNG cut in half") << png.left(png.size() / 2) << true << false;
    // These pictures declare dimensions too large to decode; the last one uses the largest value a
    // signed 32-bit int can hold.
    QTest::newRow("JPEG declaring 60000 x 60000") << support::jpegDeclaring({60000, 60000}) << true << false;
    QTest::newRow("PNG declaring 60000 x 60000") << support::pngDeclaring({60000, 60000}) << true << false;
    QTest::newRow("PNG declaring 2^31-1 x 2^31-1") << support::pngDeclaring({0x7FFFFFFF, 0x7FFFFFFF}) << true
                                                   << false;
}

void TestShowLetter::badPictureChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(bool, firstLesson);
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(40, 1, 3)));
    QSize pictureBefore;
    // For a later lesson a good H picture is shown first and then deleted, so a missing-file row
    // really finds no file.
    if (!firstLesson) {
        QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::quadrantImage({200, 100})));
        press("Command1");
        QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
        QVERIFY(QFile::remove(lessonPath("H.jpg")));
        pictureBefore = QSize(200, 100);
        // A view left somewhere no lesson puts it shows whether the failed lesson touched it.
        img1()->setGeometry(0, 12, 100, 50);
    }
    // The view's geometry, stretch and shown image are taken now, so the failed lesson can be
    // checked against them.
    const QRect geometryBefore = img1()->geometry();
    const bool stretchBefore = img1()->stretch();
    const QImage shownBefore = img1()->shownImage();
    if (create)
        QVERIFY(support::writeFile(lessonPath("H.jpg"), content));
    // Audio calls from the earlier good lesson are cleared, so the checks below see only the
    // failed press.
    m_sound->log().calls.clear();

    press("Command1");

    // Exactly one error is reported, and it names the picture's path and gives a reason.
    QCOMPARE(m_errors->errors().size(), size_t(1));
    const platform::PlatformError& error = m_errors->errors().front();
    QVERIFY2(error.failed().contains(lessonPath("H.jpg")), qPrintable(error.failed()));
    QVERIFY(!error.reason().isEmpty());
    // On the first lesson both sizes are empty QSizes, since no picture was ever loaded.
    QCOMPARE(img1()->picture().size(), pictureBefore);
    QCOMPARE(img1()->geometry(), geometryBefore);
    QCOMPARE(img1()->stretch(), stretchBefore);
    QCOMPARE(img1()->shownImage(), shownBefore);
    QVERIFY2(m_sound->log().plays().empty(), "a sound plays");
    // The press may have readied a cue; if it did, the last call must drop it, so a later click
    // cannot play it.
    QVERIFY2(m_sound->log().calls.empty() || m_sound->log().calls.back().kind == AudioCall::DropCue,
             "a sound is left cued");
}

void TestShowLetter::missingSoundShowsThePictureInSilence()
{
    // Only the picture is written; h.wav does not exist.
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::quadrantImage({300, 200})));

    press("Command1");

    // A missing sound is not reported as an error; the picture still fills the frame and nothing
    // plays.
    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QCOMPARE(img1()->picture().path(), lessonPath("H.jpg"));
    QCOMPARE(img1()->geometry(), kLessonGeometry);
    QVERIFY(plays().empty());
}

void TestShowLetter::directoryOutsideTheCodePageStillPlays()
{
    // Cyrillic, an emoji and a runic letter: none has a place in Windows-1256.
    const QString directory = m_dir->filePath(QStringLiteral("Дом \U0001F600 ᚠ"));
    // The picture and sound go in a subdirectory, and the application directory is pointed there
    // just before the press.
    QVERIFY(QDir().mkpath(directory));
    QVERIFY(support::writeJpeg(directory + "/H.jpg", support::quadrantImage({300, 200})));
    QVERIFY(support::writeWav16(directory + "/h.wav", support::distinctSamples(40, 1, 4)));
    platform::replaceApplicationDirectory(directory);

    press("Command1");

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QCOMPARE(img1()->picture().path(), directory + "/H.jpg");
    const auto played = plays();
    QCOMPARE(played.size(), size_t(1));
    QCOMPARE(played[0].clip->samples, support::distinctSamples(40, 1, 4));
}

// The form must ask for exactly H.jpg and h.wav.
void TestShowLetter::fileNamesKeepTheirCase()
{
    // Only files of the wrong case: no picture to show, so nothing plays either.
    QVERIFY(support::writeJpeg(lessonPath("h.jpg"), support::filledImage({64, 48}, Qt::blue)));
    QVERIFY(support::writeWav16(lessonPath("H.wav"), support::distinctSamples(40, 1, 5)));
    press("Command1");
    // The single error comes from the missing picture; the sound of the wrong case is not played
    // either.
    QCOMPARE(m_errors->errors().size(), size_t(1));
    QVERIFY(plays().empty());

    // Cleared, so the error check after the second press counts only that press.
    m_errors->clear();
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({64, 48}, Qt::red)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(40, 1, 6)));
    press("Command1");

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    // Red marks the correctly named picture; the blue one is the picture with the wrong case.
    QVERIFY(support::closeColour(shownColourAt({268, 168}), Qt::red));
    const auto played = plays();
    QCOMPARE(played.size(), size_t(1));
    QCOMPARE(played[0].clip->samples, support::distinctSamples(40, 1, 6));
}


namespace {

// Notes, at each paint of a widget, what a probe says about the moment.
class PaintProbe : public QObject {
public:
    // The filter is installed in the constructor and its probe runs at every paint event of the
    // widget.
    PaintProbe(QWidget* widget, std::function<QString()> probe)
        : m_probe(std::move(probe))
    {
        widget->installEventFilter(this);
    }
    QStringList seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen << m_probe();
        // Returning false lets the paint go on; the probe runs before the widget draws.
        return false;
    }

private:
    std::function<QString()> m_probe;
};

} // namespace

void TestShowLetter::pictureIsOnScreenBeforeTheSoundStarts_data()
{
    // Whether the lesson comes from a button click, whose press readies a sound, or from
    // ShowLetter called directly, with nothing readied.
    QTest::addColumn<bool>("readied");
    QTest::newRow("a click, readied at its press") << true;
    QTest::newRow("a lesson with nothing readied") << false;
}

// A child sees the picture before hearing its sound: the frame is painted with the new picture
// within the lesson, not when the event loop next comes round. A sound still to be read is asked
// for only once the frame is painted; one readied at the press starts in a moment and sounds a
// sink's latency later, so the frame may follow its start.
void TestShowLetter::pictureIsOnScreenBeforeTheSoundStarts()
{
    QFETCH(bool, readied);
    // Paint events arrive only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    for (const QString& letter : {QStringLiteral("H"), QStringLiteral("G")}) {
        QVERIFY(support::writeJpeg(lessonPath(letter + ".jpg"), support::filledImage({120, 80}, Qt::red)));
        QVERIFY(support::writeWav16(lessonPath(letter.toLower() + ".wav"), support::distinctSamples(20, 1, 0)));
    }
    // Two letters in turn, so the second lesson replaces a picture already shown and its first
    // paint must carry the new file name.
    for (const auto& [button, letter] : {std::pair("Command1", "H"), std::pair("Command2", "G")}) {
        m_sound->log().calls.clear();
        // Each paint records the file Img1 shows and how many sounds had started by then.
        PaintProbe probe(img1(), [this] {
            return QFileInfo(img1()->picture().path()).fileName() + QStringLiteral(" after %1 sounds").arg(plays().size());
        });

        if (readied)
            press(button);
        else
            m_form->ShowLetter(kLetterCatalogue[size_t(*letter - 'A')]);

        QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
        QVERIFY2(!probe.seen.isEmpty(), "the frame was not painted within the lesson");
        QVERIFY2(probe.seen.front().startsWith(QStringLiteral("%1.jpg after ").arg(QLatin1String(letter))),
                 qPrintable(probe.seen.front()));
        // With nothing readied the sound is read only after the frame paints, so no sound has
        // started at the first paint.
        if (!readied)
            QCOMPARE(probe.seen.front(), QStringLiteral("%1.jpg after 0 sounds").arg(QLatin1String(letter)));
        QCOMPARE(plays().size(), size_t(1));
    }
}

namespace {

// The most this process has held in memory since the last resetPeakMemory(), in KiB; -1 when the
// system does not say.
qint64 peakMemoryKiB()
{
    // Needs the Linux proc file system; elsewhere the file does not open and -1 comes back.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Succeeds only if the one-byte write goes through; writing it to clear_refs resets the peak
    // that peakMemoryKiB reads.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

// A photograph of 8000 x 8000 as the first lesson's picture: decoded straight at the frame's size it
// takes a few MiB, where decoding it whole first takes 250.
void TestShowLetter::firstLessonDecodesAtTheFramesSize()
{
    {
        QImage photograph(8000, 8000, QImage::Format_Grayscale8);
        photograph.fill(Qt::gray);
        QVERIFY(support::writeJpeg(lessonPath("H.jpg"), photograph));
    }
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(20, 1, 0)));
    // Without a reset the peak would still hold the memory used to write the test picture, so the
    // test is skipped.
    if (!resetPeakMemory())
        QSKIP("this system cannot reset a process's peak memory");
    const qint64 before = peakMemoryKiB();

    press("Command1");

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QCOMPARE(img1()->shownImage().size(), kLessonGeometry.size() * img1()->devicePixelRatioF());
    const qint64 grown = peakMemoryKiB() - before;
    // 64 × 1024 KiB is 64 MiB: well above a decode at the frame's size and well below decoding the
    // whole photograph.
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("the first lesson took %1 KiB more").arg(grown)));
}


// The lesson is readied while the key is down, and the click shows and plays what was readied:
// files replaced between the press and the release come with the next lesson.
void TestShowLetter::clickPlaysWhatItsPressReadied()
{
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({120, 80}, Qt::red)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(40, 1, 1)));
    auto* key = m_form->findChild<QPushButton*>(QStringLiteral("Command1"));

    // After the press alone nothing is played or shown; the lesson is only readied.
    QTest::mousePress(key, Qt::LeftButton);
    QVERIFY(plays().empty());
    QVERIFY(img1()->picture().isNull());
    // Replaced between the press and the release; the release must still show red and play the
    // first clip.
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({120, 80}, Qt::blue)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(30, 1, 2)));
    QTest::mouseRelease(key, Qt::LeftButton);

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QVERIFY2(support::closeColour(shownColourAt({268, 168}), Qt::red), qPrintable(shownColourAt({268, 168}).name()));
    QCOMPARE(plays().size(), size_t(1));
    QCOMPARE(plays()[0].clip->samples, support::distinctSamples(40, 1, 1));
}

// A key pressed and released away from it (a child who changes their mind) is no lesson: the
// frame keeps the last lesson, its sound goes on, and what the press readied is let go.
void TestShowLetter::keyReleasedAwayGivesNoLesson()
{
    QVERIFY(support::writeJpeg(lessonPath("G.jpg"), support::filledImage({120, 80}, Qt::green)));
    QVERIFY(support::writeWav16(lessonPath("g.wav"), support::distinctSamples(40, 1, 1)));
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({120, 80}, Qt::red)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(30, 1, 2)));
    // A first lesson, so there is a picture and a sound that the abandoned press must leave
    // untouched.
    press("Command2");
    QCOMPARE(QFileInfo(img1()->picture().path()).fileName(), QStringLiteral("G.jpg"));
    m_sound->log().calls.clear();
    auto* key = m_form->findChild<QPushButton*>(QStringLiteral("Command1"));

    QTest::mousePress(key, Qt::LeftButton);
    // The release happens outside the key, so the button gives no click.
    QTest::mouseMove(key, QPoint(-20, -20));
    QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(-20, -20));
    // Runs any work the release queued before the checks.
    QCoreApplication::processEvents();

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QCOMPARE(QFileInfo(img1()->picture().path()).fileName(), QStringLiteral("G.jpg"));
    QVERIFY2(support::closeColour(shownColourAt({268, 168}), Qt::green), qPrintable(shownColourAt({268, 168}).name()));
    const std::vector<AudioCall>& calls = m_sound->log().calls;
    // The press did ready H's sound, as the first call shows; no lesson followed, so nothing
    // plays.
    QVERIFY2(!calls.empty() && calls.front().kind == AudioCall::Cue, "the press readied no sound");
    QCOMPARE(calls.front().clip->samples, support::distinctSamples(30, 1, 2));
    QVERIFY(plays().empty());
    QVERIFY2(std::none_of(calls.begin(), calls.end(), [](const AudioCall& c) { return c.kind == AudioCall::Stop; }),
             "the last lesson's sound was stopped");
    // The readied cue is let go as the last call, and the earlier lesson's sound is never stopped.
    QCOMPARE(calls.back().kind, AudioCall::DropCue);
}

// The release that clicks a key starts the sound its press readied before the rest of the lesson:
// before the key redraws itself released, which takes the skin half a millisecond, and before the
// frame.
void TestShowLetter::releaseStartsTheReadiedSoundFirst()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(support::writeJpeg(lessonPath("H.jpg"), support::filledImage({120, 80}, Qt::red)));
    QVERIFY(support::writeWav16(lessonPath("h.wav"), support::distinctSamples(20, 1, 3)));
    auto* key = m_form->findChild<QPushButton*>(QStringLiteral("Command1"));
    QTest::mousePress(key, Qt::LeftButton);
    // Lets the key's pressed look be painted before the probes go in, so their first paint is the
    // one the release causes.
    QCoreApplication::processEvents();
    const auto soundsPlayed = [this] { return QStringLiteral("after %1 sounds").arg(plays().size()); };
    PaintProbe keyPaints(key, soundsPlayed);
    PaintProbe framePaints(img1(), soundsPlayed);

    QTest::mouseRelease(key, Qt::LeftButton);

    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    QVERIFY2(!keyPaints.seen.isEmpty() && !framePaints.seen.isEmpty(), "the key or the frame was not redrawn");
    // By the key's first repaint and the frame's first paint, the sound must already have started.
    QCOMPARE(keyPaints.seen.front(), QStringLiteral("after 1 sounds"));
    QCOMPARE(framePaints.seen.front(), QStringLiteral("after 1 sounds"));
    QCOMPARE(plays().size(), size_t(1));
    QCOMPARE(plays()[0].clip->samples, support::distinctSamples(20, 1, 3));
}

QTEST_MAIN(TestShowLetter)
#include "tst_showletter.moc"
