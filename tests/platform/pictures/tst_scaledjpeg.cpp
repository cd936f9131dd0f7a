#include "platform/pictures/ScaledJpeg.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <jpeglib.h>
#include <mutex>
#include <thread>
#include <vector>

using platform::ScaledJpeg;

class TestScaledJpeg : public QObject {
    Q_OBJECT

private slots:
    void matchesQtsReaderWhereLibjpegHitsTheSize_data();
    void matchesQtsReaderWhereLibjpegHitsTheSize();
    void isCloseToAGoodResampleAtEveryScale_data();
    void isCloseToAGoodResampleAtEveryScale();
    void restartMarkedPicturesDecodeAsOne_data();
    void restartMarkedPicturesDecodeAsOne();
    void decodesAsOneWhicheverThreadTakesWhichRows_data();
    void decodesAsOneWhicheverThreadTakesWhichRows();
    void corruptDataIsReported_data();
    void corruptDataIsReported();
    void damageTheHelperFindsLastIsReported_data();
    void damageTheHelperFindsLastIsReported();
    void leavesExifPicturesToQtsReader();
};

namespace {
// While set, the decoder's threads meet in the one order that shows whether the picture waits for
// the helper's word: this thread decodes slowly, so that the pool's helper comes for the back half
// and keeps it; the helper holds at its last line until this thread has finished its rows, and then
// reads past the last row slowly, as one whose core is taken away right there would.
std::atomic<bool> slowDecode = false;
std::atomic<int> slowHelperEnds = 0;
std::mutex mainRunMutex;
std::condition_variable mainRunEnded;
bool mainRunDone = false;

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

template <typename Function>
Function libjpegs(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

// These stand in front of libjpeg's own, which the decoder reaches through them.
extern "C" JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count)
{
    static const auto read = libjpegs<JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION)>("jpeg_read_scanlines");
    if (slowDecode && onMainThread()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } else if (slowDecode && info->output_scanline + 1 >= info->output_height) {
        std::unique_lock lock(mainRunMutex);
        mainRunEnded.wait_for(lock, std::chrono::seconds(2), [] { return mainRunDone; });
    }
    return read(info, rows, count);
}

extern "C" boolean jpeg_finish_decompress(j_decompress_ptr info)
{
    static const auto finish = libjpegs<boolean (*)(j_decompress_ptr)>("jpeg_finish_decompress");
    if (slowDecode && !onMainThread()) {
        ++slowHelperEnds;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return finish(info);
}

extern "C" void jpeg_destroy_decompress(j_decompress_ptr info)
{
    static const auto destroy = libjpegs<void (*)(j_decompress_ptr)>("jpeg_destroy_decompress");
    destroy(info);
    if (slowDecode && onMainThread()) {
        const std::lock_guard lock(mainRunMutex);
        mainRunDone = true;
        mainRunEnded.notify_all();
    }
}

namespace {

// The size of the lesson cards, with what they hold: large letters, outlines, flat colour, shading.
constexpr QSize kCard(1074, 674);

QByteArray cardJpeg()
{
    QImage image(kCard, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, kCard.height());
    sky.setColorAt(0, QColor(255, 248, 234));
    sky.setColorAt(1, QColor(253, 227, 189));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(59, 36, 18), 6));
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(QPointF(760, 330), 190, 180);
    painter.setBrush(QColor(40, 160, 60));
    painter.drawEllipse(QRectF(760, 110, 90, 40));
    for (int i = 0; i < 40; ++i)
        painter.drawLine(60 + 12 * i, 560, 80 + 12 * i, 640);
    QFont font;
    font.setPixelSize(300);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(40, 40, 500, 480), Qt::AlignCenter, QStringLiteral("A"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// The card's blocks per row of blocks (16 x 16 pixels): 68 across, 43 down.
constexpr unsigned int kBlocksPerRow = 68;

// The same picture, coefficient for coefficient, with a restart marker every `interval` blocks, as
// jpegtran -restart writes it.
QByteArray withRestartMarkers(const QByteArray& jpeg, unsigned int interval)
{
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    jpeg_error_mgr inErrors{};
    jpeg_error_mgr outErrors{};
    in.err = jpeg_std_error(&inErrors);
    out.err = jpeg_std_error(&outErrors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.restart_interval = interval;
    out.optimize_coding = TRUE;
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    const QByteArray result(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    std::free(buffer);
    return result;
}

// Where the scan's restart marker number `index` (from 0) starts.
qsizetype restartMarker(const QByteArray& jpeg, int index)
{
    qsizetype at = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    for (int seen = 0; at >= 0; ++at) {
        at = jpeg.indexOf(char(0xFF), at);
        if (at < 0 || at + 1 >= jpeg.size())
            return -1;
        if ((uchar(jpeg[at + 1]) & 0xF8) == 0xD0 && seen++ == index)
            return at;
    }
    return -1;
}

QImage readWithQt(const QByteArray& bytes, QSize size = {})
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (size.isValid())
        reader.setScaledSize(size);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QSize scaled(QSize size, double factor)
{
    return QSize(qRound(size.width() * factor), qRound(size.height() * factor));
}

double lanczos3(double x)
{
    if (x == 0)
        return 1;
    if (std::abs(x) >= 3)
        return 0;
    const double px = M_PI * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One direction of a Lanczos-3 resample: rows of `count` samples with `channels` values each,
// `stride` apart, widened to cover the source when shrinking.
std::vector<double> resampleAxis(const std::vector<double>& source, int from, int to, int lines, bool alongRows)
{
    std::vector<double> result(size_t(to) * size_t(lines) * 3);
    const double scale = double(from) / to;
    const double support = 3 * std::max(1.0, scale);
    for (int out = 0; out < to; ++out) {
        const double centre = (out + 0.5) * scale - 0.5;
        std::vector<std::pair<int, double>> weights;
        double total = 0;
        for (int in = int(std::floor(centre - support)); in <= int(std::ceil(centre + support)); ++in) {
            const double weight = lanczos3((in - centre) / std::max(1.0, scale));
            weights.emplace_back(std::clamp(in, 0, from - 1), weight);
            total += weight;
        }
        for (int line = 0; line < lines; ++line)
            for (int channel = 0; channel < 3; ++channel) {
                double sum = 0;
                for (const auto& [in, weight] : weights) {
                    const size_t at = alongRows ? (size_t(line) * from + in) : (size_t(in) * lines + line);
                    sum += source[at * 3 + channel] * weight;
                }
                const size_t at = alongRows ? (size_t(line) * to + out) : (size_t(out) * lines + line);
                result[at * 3 + channel] = sum / total;
            }
    }
    return result;
}

// A good resample to compare with: Lanczos-3 of the full-size decode.
QImage lanczos(const QImage& source, QSize size)
{
    std::vector<double> pixels(size_t(source.width()) * size_t(source.height()) * 3);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            double* at = &pixels[(size_t(y) * size_t(source.width()) + size_t(x)) * 3];
            at[0] = qRed(pixel);
            at[1] = qGreen(pixel);
            at[2] = qBlue(pixel);
        }
    const std::vector<double> wide = resampleAxis(pixels, source.width(), size.width(), source.height(), true);
    const std::vector<double> both = resampleAxis(wide, source.height(), size.height(), size.width(), false);
    QImage result(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double* at = &both[(size_t(y) * size_t(size.width()) + size_t(x)) * 3];
            const auto channel = [](double value) { return int(std::lround(std::clamp(value, 0.0, 255.0))); };
            result.setPixel(x, y, qRgb(channel(at[0]), channel(at[1]), channel(at[2])));
        }
    return result;
}

double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    const double mean = squares / (3.0 * a.width() * a.height());
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

} // namespace

// Where libjpeg's scaling hits the size (the frame on 1x and 2x screens), the picture is the one
// Qt's reader decodes, pixel for pixel, only sooner.
void TestScaledJpeg::matchesQtsReaderWhereLibjpegHitsTheSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("full size (2x screen)") << kCard;
    QTest::newRow("half (1x screen)") << QSize(537, 337);
}

void TestScaledJpeg::matchesQtsReaderWhereLibjpegHitsTheSize()
{
    QFETCH(QSize, size);
    const QByteArray jpeg = cardJpeg();
    const ScaledJpeg ours = platform::decodeScaledJpeg(jpeg, size);
    QCOMPARE(ours.outcome, ScaledJpeg::Outcome::Decoded);
    QCOMPARE(ours.image.size(), size);
    QCOMPARE(ours.image, readWithQt(jpeg, size));
}

// Between libjpeg's clean scales the nearest one above is scaled down smoothly: on a 1.5x screen
// the frame is 806 x 506 device pixels, three quarters of the card. Each size is held against a
// Lanczos resample of the full-size picture and must come at least as close as Qt's reader does.
void TestScaledJpeg::isCloseToAGoodResampleAtEveryScale_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("minimumPsnr");
    QTest::newRow("1x screen") << 0.5 << 38.0;
    QTest::newRow("1.25x screen") << 0.625 << 38.0;
    QTest::newRow("1.5x screen") << 0.75 << 38.0;
    QTest::newRow("1.75x screen") << 0.875 << 38.0;
    QTest::newRow("2x screen") << 1.0 << 99.0;
}

void TestScaledJpeg::isCloseToAGoodResampleAtEveryScale()
{
    QFETCH(double, factor);
    QFETCH(double, minimumPsnr);
    const QByteArray jpeg = cardJpeg();
    const QSize size = scaled(kCard, factor);
    const QImage reference = lanczos(readWithQt(jpeg), size);

    const ScaledJpeg ours = platform::decodeScaledJpeg(jpeg, size);
    QCOMPARE(ours.outcome, ScaledJpeg::Outcome::Decoded);
    QCOMPARE(ours.image.size(), size);
    const double ourPsnr = psnr(ours.image, reference);
    const double qtPsnr = psnr(readWithQt(jpeg, size), reference);
    qInfo("%s: %.1f dB against Lanczos-3 (Qt's reader at that size: %.1f dB)", QTest::currentDataTag(), ourPsnr,
          qtPsnr);
    QVERIFY2(ourPsnr >= minimumPsnr, qPrintable(QString::number(ourPsnr)));
    QVERIFY2(ourPsnr >= qtPsnr - 0.05, qPrintable(QStringLiteral("%1 < %2").arg(ourPsnr).arg(qtPsnr)));
}

// A picture with restart markers decodes on two threads at once; it comes out pixel for pixel as the
// same picture without them, at every scale, wherever the markers let the threads' runs meet.
void TestScaledJpeg::restartMarkedPicturesDecodeAsOne_data()
{
    QTest::addColumn<unsigned int>("interval");
    QTest::addColumn<QSize>("size");
    QTest::newRow("every row, 2x screen") << kBlocksPerRow << kCard;
    QTest::newRow("every row, 1.5x screen") << kBlocksPerRow << scaled(kCard, 0.75);
    QTest::newRow("every row, 1x screen") << kBlocksPerRow << QSize(537, 337);
    QTest::newRow("every row, a quarter") << kBlocksPerRow << scaled(kCard, 0.25);
    QTest::newRow("every row, an eighth") << kBlocksPerRow << scaled(kCard, 0.125);
    QTest::newRow("every 7 blocks, mid-row") << 7u << QSize(537, 337);
    QTest::newRow("every 30 rows, one marker") << 30 * kBlocksPerRow << kCard;
    QTest::newRow("every 50 rows, none") << 50 * kBlocksPerRow << QSize(537, 337);
}

void TestScaledJpeg::restartMarkedPicturesDecodeAsOne()
{
    QFETCH(unsigned int, interval);
    QFETCH(QSize, size);
    const QByteArray plain = cardJpeg();
    const ScaledJpeg marked = platform::decodeScaledJpeg(withRestartMarkers(plain, interval), size);
    QCOMPARE(marked.problem, QString());
    QCOMPARE(marked.outcome, ScaledJpeg::Outcome::Decoded);
    QCOMPARE(marked.image, platform::decodeScaledJpeg(plain, size).image);
}

// The rows go to whichever thread reaches them: the pool's helper may come at once, late, or not at
// all, and several pictures may decode at once, each with a helper of its own or none.
void TestScaledJpeg::decodesAsOneWhicheverThreadTakesWhichRows_data()
{
    QTest::addColumn<int>("callers");
    QTest::addColumn<bool>("poolBusy");
    QTest::newRow("one at a time") << 1 << false;
    QTest::newRow("three at once") << 3 << false;
    QTest::newRow("no thread to spare in the pool") << 1 << true;
}

void TestScaledJpeg::decodesAsOneWhicheverThreadTakesWhichRows()
{
    QFETCH(int, callers);
    QFETCH(bool, poolBusy);
    constexpr int kRounds = 25;
    const QSize size(537, 337);
    const QByteArray plain = cardJpeg();
    const QByteArray marked = withRestartMarkers(plain, kBlocksPerRow);
    const QImage expected = platform::decodeScaledJpeg(plain, size).image;

    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore release;
    if (poolBusy) {
        pool->setMaxThreadCount(1);
        pool->start([&release] { release.acquire(); });
    }
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> others;
    const auto decodeRounds = [&] {
        for (int round = 0; round < kRounds; ++round) {
            const ScaledJpeg result = platform::decodeScaledJpeg(marked, size);
            if (result.outcome != ScaledJpeg::Outcome::Decoded || result.image != expected)
                ++mismatches;
        }
    };
    for (int i = 1; i < callers; ++i)
        others.emplace_back(decodeRounds);
    decodeRounds();
    for (std::thread& other : others)
        other.join();
    release.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    QCOMPARE(mismatches.load(), 0);
}

void TestScaledJpeg::corruptDataIsReported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = cardJpeg();
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    QByteArray scrambled = jpeg;
    for (qsizetype i = scan + 20; i < scrambled.size() - 2; i += 7)
        scrambled[i] = char(0xFF - uchar(scrambled[i]));
    QTest::newRow("cut in half") << jpeg.left(jpeg.size() / 2);
    QTest::newRow("cut in the header") << jpeg.left(scan / 2);
    QTest::newRow("scrambled data") << scrambled;

    // Damage above and below the middle of a restart-marked picture (row 21 of 43), where the two
    // threads' runs of rows meet when they go at the same pace.
    const QByteArray marked = withRestartMarkers(jpeg, kBlocksPerRow);
    const qsizetype seam = restartMarker(marked, 20);
    QByteArray scrambledLate = marked;
    for (qsizetype i = restartMarker(marked, 30) + 2; i < restartMarker(marked, 31); i += 5)
        scrambledLate[i] = char(0xFF - uchar(scrambledLate[i]));
    QByteArray outOfTurnEarly = marked;
    outOfTurnEarly[restartMarker(marked, 10) + 1] = char(0xD0 + 3);
    QByteArray outOfTurnLate = marked;
    outOfTurnLate[restartMarker(marked, 33) + 1] = char(0xD0 + 7);
    QTest::newRow("restart markers, cut after the middle") << marked.left(seam + (marked.size() - seam) / 2);
    QTest::newRow("restart markers, cut right after the middle") << marked.left(seam + 2);
    QTest::newRow("restart markers, scrambled after the middle") << scrambledLate;
    QTest::newRow("restart markers, one out of turn before the middle") << outOfTurnEarly;
    QTest::newRow("restart markers, one out of turn after the middle") << outOfTurnLate;
    // Whichever thread decodes past marker 33, from whichever row it began at, and whatever the
    // marker's wrong number.
    for (int number = 0; number < 8; ++number) {
        if (number == 33 % 8 || number == 7)
            continue;
        QByteArray outOfTurn = marked;
        outOfTurn[restartMarker(marked, 33) + 1] = char(0xD0 + number);
        QTest::addRow("restart markers, marker 33 numbered %d", number) << outOfTurn;
    }
    QTest::newRow("restart markers, stray bytes before the end marker")
        << marked.left(marked.size() - 2) + QByteArray(40, 'x') + marked.right(2);
}

// libjpeg hands back a picture for truncated or damaged data and only warns; that is corruption
// here, named in libjpeg's words.
void TestScaledJpeg::corruptDataIsReported()
{
    QFETCH(QByteArray, bytes);
    const ScaledJpeg result = platform::decodeScaledJpeg(bytes, QSize(537, 337));
    QCOMPARE(result.outcome, ScaledJpeg::Outcome::Corrupt);
    QVERIFY(!result.problem.isEmpty());
    QVERIFY(result.image.isNull());
}

// Damage in the rows the pool's helper takes (the back half) is reported however late the helper
// says so after its last row: the picture is not shown while a thread has yet to report.
void TestScaledJpeg::damageTheHelperFindsLastIsReported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray marked = withRestartMarkers(cardJpeg(), kBlocksPerRow);
    // Zeroes where no marker was, and so none is made: the markers still let two threads share it.
    QByteArray zeroed = marked;
    for (qsizetype i = restartMarker(marked, 36) + 2; i < restartMarker(marked, 37); i += 5)
        if (uchar(zeroed[i]) != 0xFF)
            zeroed[i] = 0;
    QTest::newRow("zeroes near the bottom") << zeroed;
    QTest::newRow("stray bytes before the end marker")
        << marked.left(marked.size() - 2) + QByteArray(40, 'x') + marked.right(2);
}

void TestScaledJpeg::damageTheHelperFindsLastIsReported()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("one core: the picture decodes on this thread alone");
    QFETCH(QByteArray, bytes);
    slowDecode = true;
    slowHelperEnds = 0;
    const auto restore = qScopeGuard([] {
        slowDecode = false;
        QThreadPool::globalInstance()->waitForDone();
    });
    // A helper woken too late, or slower than this thread, leaves it the bottom row; the next round
    // tries again.
    for (int round = 0; round < 20 && slowHelperEnds == 0; ++round) {
        mainRunDone = false;
        const ScaledJpeg result = platform::decodeScaledJpeg(bytes, QSize(537, 337));
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(result.outcome, ScaledJpeg::Outcome::Corrupt);
        QVERIFY(!result.problem.isEmpty());
        QVERIFY(result.image.isNull());
    }
    QVERIFY2(slowHelperEnds > 0, "the pool's helper never reached the bottom row");
}

// A picture with EXIF data may ask to be turned; Qt's reader is the one that knows how.
void TestScaledJpeg::leavesExifPicturesToQtsReader()
{
    const QByteArray jpeg = support::encodeJpeg(support::quadrantImage({64, 48}));
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\0", 16);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(0)).append(char(exif.size() + 2)).append(exif);
    const QByteArray withExif = jpeg.left(2) + segment + jpeg.mid(2);
    QCOMPARE(readWithQt(withExif).size(), QSize(64, 48));

    QCOMPARE(platform::decodeScaledJpeg(withExif, QSize(32, 24)).outcome, ScaledJpeg::Outcome::NotForThisDecoder);
    QCOMPARE(platform::decodeScaledJpeg(jpeg, QSize(32, 24)).outcome, ScaledJpeg::Outcome::Decoded);
}

QTEST_MAIN(TestScaledJpeg)
#include "tst_scaledjpeg.moc"
