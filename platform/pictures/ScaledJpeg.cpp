#include "platform/pictures/ScaledJpeg.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace platform {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf fatal;
    char firstWarning[JMSG_LENGTH_MAX];
    char fatalMessage[JMSG_LENGTH_MAX];
};

void onFatalError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->fatalMessage);
    std::longjmp(errors->fatal, 1);
}

// Level -1 is a warning about the data (corrupt segment, premature end); higher levels are traces.
void onMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level == -1 && info->err->num_warnings++ == 0)
        info->err->format_message(info, errors->firstWarning);
}

bool carriesExif(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            return true;
    return false;
}

// The smallest of libjpeg's clean scales (1/8, 1/4, 1/2, 1/1) whose output covers the target in
// both directions; full size when none does. libjpeg offers the other eighths too, but they come out
// coarser than a full decode scaled down smoothly (at three quarters, 35 dB against 42 dB from a
// Lanczos resample of the full picture).
void chooseScale(jpeg_decompress_struct& info, QSize target)
{
    info.scale_num = 1;
    for (unsigned int denominator : {8u, 4u, 2u, 1u}) {
        info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= target.width() && int(info.output_height) >= target.height())
            return;
    }
}

// libjpeg reports to `errors`: a fatal error jumps back to the setjmp in it, warnings are counted.
void reportTo(jpeg_decompress_struct& info, ErrorManager& errors)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onFatalError;
    errors.base.emit_message = onMessage;
}

// Everything libjpeg may leave behind on a longjmp lives in the caller, so the functions that call
// setjmp hold no object with a destructor between setjmp and their end.
ScaledJpeg::Outcome fatalOutcome(const ErrorManager& errors)
{
    return errors.base.msg_code == JERR_OUT_OF_MEMORY ? ScaledJpeg::Outcome::TooBig : ScaledJpeg::Outcome::Corrupt;
}

// Reads the header and picks the scale; Decoded means the decoding may go on.
ScaledJpeg::Outcome readHeader(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& bytes, QSize target)
{
    if (setjmp(errors.fatal))
        return fatalOutcome(errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // clang-format off
    if (carriesExif(info) || (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE
                              && info.jpeg_color_space != JCS_RGB))
        return ScaledJpeg::Outcome::NotForThisDecoder;
    // clang-format on
    chooseScale(info, target);
    return ScaledJpeg::Outcome::Decoded;
}

// The same decoding Qt's reader asks for at its default quality, so the pixels match its own.
void setOutput(jpeg_decompress_struct& info, unsigned int scaleDenominator)
{
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    info.scale_num = 1;
    info.scale_denom = scaleDenominator;
}

ScaledJpeg::Outcome decodeWhole(jpeg_decompress_struct& info, ErrorManager& errors, QImage& image)
{
    if (setjmp(errors.fatal))
        return fatalOutcome(errors);
    setOutput(info, info.scale_denom);
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (image.isNull())
        return ScaledJpeg::Outcome::TooBig;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return errors.base.num_warnings > 0 ? ScaledJpeg::Outcome::Corrupt : ScaledJpeg::Outcome::Decoded;
}

// A picture whose scan carries restart markers decodes on two cores at once: after a marker the
// decoder starts afresh, so a run of rows of blocks from there is a picture of its own, made of the
// same header with its height cut and the scan from that marker on. Two runs meet half a row of
// blocks into the lower one's first row: the upper run decodes that row too, and the lower one
// keeps nothing of its first half, so the colour planes' smoothing across rows has what it draws on
// on either side and every pixel comes out as in one decode.
//
// This thread begins at the top with every row its own. A helper from the shared pool, once it
// runs, takes the back half of the rows this one has not reached yet; either one that runs out of
// rows later takes the back half of what the other has left. So a helper woken late, or a core
// busy with something else, leaves the quicker thread the larger share rather than a wait, and a
// helper that never comes leaves one decode.
struct RowPlan {
    const uchar* data = nullptr;
    qsizetype size = 0;
    qsizetype scanStart = 0;
    qsizetype heightAt = 0; // the offset of the frame header's height
    int imageHeight = 0;
    int blockHeight = 0; // pixel rows of the file in a row of blocks
    int rows = 0; // rows of blocks
    int blocksPerRow = 0;
    int restartInterval = 0; // blocks between restart markers
    int outputRowsPerBlock = 0;
    int outputHeight = 0;
    unsigned int scaleDenominator = 1;
    // Per row of blocks: where in the file its data begins, -1 when no restart marker comes right
    // before it.
    std::vector<qsizetype> startOf;

    // The first output row that a run beginning at `row` keeps: half a row of blocks in, or the
    // picture's end when its last row is shorter than that.
    int seam(int row) const
    {
        return row <= 0 ? 0 : std::min(row * outputRowsPerBlock + outputRowsPerBlock / 2, outputHeight);
    }

    // The file's header up to its scan, with the height of the picture from `row` on.
    QByteArray headerFrom(int row) const
    {
        QByteArray header(reinterpret_cast<const char*>(data), scanStart);
        const int height = imageHeight - row * blockHeight;
        header[heightAt] = char(height >> 8);
        header[heightAt + 1] = char(height & 0xFF);
        return header;
    }

    // How far the scan's marker numbers run ahead of those a decoder started at `row` expects.
    int markerShift(int row) const { return int(qint64(row) * blocksPerRow / restartInterval & 7); }

    // The row where a run may begin nearest `wanted`, within [low, high], or -1.
    int startNear(int wanted, int low, int high) const
    {
        int best = -1;
        for (int row = std::max(low, 1); row <= std::min(high, rows - 1); ++row)
            if (startOf[size_t(row)] >= 0 && (best < 0 || std::abs(row - wanted) < std::abs(best - wanted)))
                best = row;
        return best;
    }
};

// A scan this small decodes sooner than a second thread is woken.
constexpr size_t kSplitFromScanBytes = 16 * 1024;

// A share this small is quicker decoded by the thread that holds it than by one that must start a
// decoder for it and decode a row more.
constexpr int kFewestRowsToTake = 2;

// Markers by their second byte.
constexpr uchar kBaselineFrame = 0xC0;
constexpr uchar kExtendedFrame = 0xC1;
constexpr uchar kFirstRestart = 0xD0;

uint16_t bigEndian16(const uchar* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// The offset of the frame header's height in a header of `size` bytes, or -1.
qsizetype heightOffset(const uchar* bytes, qsizetype size)
{
    qsizetype at = 2;
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == kBaselineFrame || marker == kExtendedFrame)
            return at + 7 <= size ? at + 5 : -1;
        at += 2 + bigEndian16(bytes + at + 2);
    }
    return -1;
}

// Where each of the scan's restart markers ends, in turn, up to the first other marker or the
// first one out of turn: the decoder that meets that says what is wrong.
std::vector<qsizetype> restartMarkerEnds(const uchar* scan, qsizetype size)
{
    std::vector<qsizetype> ends;
    for (qsizetype at = 0; at + 1 < size; ++at) {
        const auto* found = static_cast<const uchar*>(std::memchr(scan + at, 0xFF, size_t(size - at - 1)));
        if (!found)
            break;
        at = found - scan;
        const uchar next = scan[at + 1];
        if (next == 0x00 || next == 0xFF)
            continue;
        if (next != kFirstRestart + (ends.size() & 7))
            break;
        ends.push_back(at + 2);
        ++at;
    }
    return ends;
}

bool planRows(const jpeg_decompress_struct& info, const QByteArray& bytes, RowPlan& plan)
{
    // clang-format off
    if (info.restart_interval == 0 || info.progressive_mode || info.arith_code || info.comps_in_scan < 2
        || info.comps_in_scan != info.num_components || QThread::idealThreadCount() < 2)
        return false;
    // clang-format on
    plan.data = reinterpret_cast<const uchar*>(bytes.constData());
    plan.size = bytes.size();
    plan.scanStart = info.src->next_input_byte - plan.data;
    const qsizetype scanSize = plan.size - plan.scanStart;
    if (plan.scanStart <= 0 || scanSize < qsizetype(kSplitFromScanBytes))
        return false;
    plan.heightAt = heightOffset(plan.data, plan.scanStart);
    if (plan.heightAt < 0)
        return false;

    const int blockWidth = info.max_h_samp_factor * DCTSIZE;
    plan.blockHeight = info.max_v_samp_factor * DCTSIZE;
    plan.imageHeight = int(info.image_height);
    plan.blocksPerRow = (int(info.image_width) + blockWidth - 1) / blockWidth;
    plan.restartInterval = int(info.restart_interval);
    plan.rows = (plan.imageHeight + plan.blockHeight - 1) / plan.blockHeight;
    plan.scaleDenominator = info.scale_denom;
    plan.outputRowsPerBlock = plan.blockHeight / int(info.scale_denom);
    plan.outputHeight = int(info.output_height);

    // A scan whose markers are not all there, each in its turn, is left to one decoder, which
    // says what is wrong: a run started past a marker numbers the markers from its own start, and
    // would take a wrong one for its own.
    const std::vector<qsizetype> ends = restartMarkerEnds(plan.data + plan.scanStart, scanSize);
    const qint64 blocks = qint64(plan.blocksPerRow) * plan.rows;
    if (qint64(ends.size()) != (blocks + plan.restartInterval - 1) / plan.restartInterval - 1)
        return false;
    plan.startOf.assign(size_t(plan.rows), -1);
    plan.startOf[0] = plan.scanStart;
    for (int row = 1; row < plan.rows; ++row) {
        const qint64 before = qint64(row) * plan.blocksPerRow;
        const qint64 marker = before / plan.restartInterval - 1;
        if (before % plan.restartInterval == 0 && marker < qint64(ends.size()))
            plan.startOf[size_t(row)] = plan.scanStart + ends[size_t(marker)];
    }
    return plan.startNear(plan.rows / 2, 1, plan.rows - 1) > 0;
}

// Hands libjpeg a run's header, then its scan; a restart marker numbered `markerShift` ahead of the
// one the decoder expects is the one expected.
struct RunSource {
    jpeg_source_mgr base;
    const JOCTET* scan;
    size_t scanSize;
    int markerShift;
    bool scanGiven;
};

void initRunSource(j_decompress_ptr) {}
void termRunSource(j_decompress_ptr) {}

boolean fillRunSource(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<RunSource*>(info->src);
    if (!source->scanGiven) {
        source->scanGiven = true;
        source->base.next_input_byte = source->scan;
        source->base.bytes_in_buffer = source->scanSize;
        return TRUE;
    }
    // As at the end of any file cut short: a warning, and an end marker for the decoder to meet.
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    WARNMS(info, JWRN_JPEG_EOF);
    source->base.next_input_byte = kEnd;
    source->base.bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

void skipRunSource(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<RunSource*>(info->src);
    while (count > long(source->base.bytes_in_buffer)) {
        count -= long(source->base.bytes_in_buffer);
        fillRunSource(info);
    }
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= size_t(count);
}

boolean resyncRunSource(j_decompress_ptr info, int desired)
{
    const auto* source = reinterpret_cast<RunSource*>(info->src);
    if (info->unread_marker == kFirstRestart + ((desired + source->markerShift) & 7)) {
        info->unread_marker = 0;
        return TRUE;
    }
    return jpeg_resync_to_restart(info, desired);
}

// What a thread decodes next: the row after the one its decoder just finished, a row to start a
// new decoder at, or nothing.
struct Claim {
    enum Kind {
        Next,
        Start,
        None,
    };
    Kind kind = None;
    int row = -1;
};

// The rows of blocks one thread holds and has not begun, [next, limit).
struct Share {
    int next = 0;
    int limit = 0;
    // Its thread has claimed a row and not yet left: it may still write into the picture, and
    // what its decoder found, which it reports after its last row, is still to come.
    bool busy = false;
};

// What the two threads share. The helper holds it too, so that one woken after the picture was
// done finds it there, with no rows left to take.
struct SharedDecode {
    QByteArray bytes; // keeps the file's bytes that plan points into
    RowPlan plan;
    uchar* pixels = nullptr;
    qsizetype bytesPerLine = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::array<Share, 2> shares;
    // The failure nearest the top, as one decode would meet it first.
    int failedFrom = std::numeric_limits<int>::max();
    ScaledJpeg::Outcome failure = ScaledJpeg::Outcome::Decoded;
    QString problem;

    // Called by thread `self` when its decoder has finished row `expected - 1`, or with -1 before
    // it has one. The thread stays busy after its last claim until it leaves.
    Claim claim(int self, int expected)
    {
        const std::lock_guard lock(mutex);
        Share& mine = shares[size_t(self)];
        if (mine.next >= mine.limit)
            takeFromOther(self);
        if (mine.next >= mine.limit)
            return {};
        const int row = mine.next++;
        mine.busy = true;
        return {row == expected ? Claim::Next : Claim::Start, row};
    }

    void takeFromOther(int self)
    {
        Share& mine = shares[size_t(self)];
        Share& other = shares[size_t(1 - self)];
        const int left = other.limit - other.next;
        if (left < 2 * kFewestRowsToTake)
            return;
        const int from = plan.startNear(other.next + (left + 1) / 2, other.next + 1, other.limit - kFewestRowsToTake);
        if (from < 0)
            return;
        mine.next = from;
        mine.limit = other.limit;
        other.limit = from;
    }

    void fail(int fromRow, ScaledJpeg::Outcome outcome, const QString& reason)
    {
        const std::lock_guard lock(mutex);
        if (fromRow < failedFrom) {
            failedFrom = fromRow;
            failure = outcome;
            problem = reason;
        }
        // Neither thread takes another row: the picture is not shown.
        for (Share& share : shares)
            share.limit = share.next;
    }

    // Thread `self` writes no more and has reported what it found.
    void leave(int self)
    {
        const std::lock_guard lock(mutex);
        shares[size_t(self)].busy = false;
        changed.notify_all();
    }

    // Until the other thread writes no more of the picture and has said what it found: a helper
    // whose last row is done may still meet damage in what follows the scan, or report damage
    // from its rows, and the picture must not be called decoded before it has.
    void waitForOther(int self)
    {
        std::unique_lock lock(mutex);
        const Share& other = shares[size_t(1 - self)];
        changed.wait(lock, [&] { return !other.busy && other.next >= other.limit; });
    }
};

struct Run {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    RunSource source{};
};

// Decodes the rows the claims hand this thread, one decoder from claim.row on, for as long as each
// claim is the row that follows; leaves in `claim` what comes after.
ScaledJpeg::Outcome decodeRun(Run& run, const QByteArray& header, SharedDecode& shared, int self, Claim& claim)
{
    jpeg_decompress_struct& info = run.info;
    if (setjmp(run.errors.fatal))
        return fatalOutcome(run.errors);
    const RowPlan& plan = shared.plan;
    const int firstRow = claim.row;
    jpeg_create_decompress(&info);
    run.source.base = {nullptr, 0, initRunSource, fillRunSource, skipRunSource, resyncRunSource, termRunSource};
    run.source.base.next_input_byte = reinterpret_cast<const JOCTET*>(header.constData());
    run.source.base.bytes_in_buffer = size_t(header.size());
    run.source.scan = plan.data + plan.startOf[size_t(firstRow)];
    run.source.scanSize = size_t(plan.size - plan.startOf[size_t(firstRow)]);
    run.source.markerShift = plan.markerShift(firstRow);
    info.src = &run.source.base;
    jpeg_read_header(&info, TRUE);
    setOutput(info, plan.scaleDenominator);
    jpeg_start_decompress(&info);
    JSAMPARRAY spare = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                 info.output_width * 4, 1);
    const int firstOutputRow = firstRow * plan.outputRowsPerBlock;
    int row = firstRow;
    do {
        row = claim.row;
        const int keepFrom = plan.seam(row);
        const int keepTo = plan.seam(row + 1);
        for (int at = firstOutputRow + int(info.output_scanline); at < keepTo; ++at) {
            JSAMPROW into = at >= keepFrom ? shared.pixels + at * shared.bytesPerLine : spare[0];
            jpeg_read_scanlines(&info, &into, 1);
        }
        claim = shared.claim(self, row + 1);
    } while (claim.kind == Claim::Next);
    // The run that reaches the bottom reads on to the end of the file, checking what follows the scan.
    if (row == plan.rows - 1)
        jpeg_finish_decompress(&info);
    return run.errors.base.num_warnings > 0 ? ScaledJpeg::Outcome::Corrupt : ScaledJpeg::Outcome::Decoded;
}

// libjpeg's own words for what went wrong: the fatal error, or else the first warning.
QString problemOf(const ErrorManager& errors)
{
    return QString::fromLocal8Bit(errors.fatalMessage[0] ? errors.fatalMessage : errors.firstWarning);
}

// One thread's part: its rows, then whatever it takes from the other.
void decodeShare(SharedDecode& shared, int self)
{
    Claim claim = shared.claim(self, -1);
    while (claim.kind != Claim::None) {
        Run run;
        reportTo(run.info, run.errors);
        const int firstRow = claim.row;
        const QByteArray header = shared.plan.headerFrom(firstRow);
        const ScaledJpeg::Outcome outcome = decodeRun(run, header, shared, self, claim);
        if (outcome != ScaledJpeg::Outcome::Decoded)
            shared.fail(firstRow, outcome, problemOf(run.errors));
        jpeg_destroy_decompress(&run.info);
        if (outcome != ScaledJpeg::Outcome::Decoded)
            break;
    }
    shared.leave(self);
}

// Runs on the pool's thread; a function of its own so that a profile counts its work by name.
[[gnu::noinline]] void decodeOnHelper(SharedDecode& shared)
{
    decodeShare(shared, 1);
}

// This thread decodes every row unless a helper from the shared pool comes to take some.
void decodeOnTwoCores(const QByteArray& bytes, RowPlan plan, QImage& image, ScaledJpeg& result)
{
    auto shared = std::make_shared<SharedDecode>();
    shared->bytes = bytes;
    shared->shares[0].limit = plan.rows;
    shared->plan = std::move(plan);
    shared->pixels = image.bits();
    shared->bytesPerLine = image.bytesPerLine();
    QThreadPool::globalInstance()->tryStart([shared] { decodeOnHelper(*shared); });
    decodeShare(*shared, 0);
    shared->waitForOther(0);
    const std::lock_guard lock(shared->mutex);
    result.outcome = shared->failure;
    result.problem = shared->problem;
}

} // namespace

ScaledJpeg decodeScaledJpeg(const QByteArray& bytes, QSize target)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    reportTo(info, errors);

    ScaledJpeg result;
    QImage image;
    // A file that lacks only its end marker holds the whole picture, and shows as any viewer shows
    // it; libjpeg would warn at the missing marker as at missing data, so the marker is put back.
    // A file cut inside its data still meets the marker too early and stays damaged.
    static const QByteArray endMarker("\xFF\xD9", 2);
    const QByteArray whole = bytes.endsWith(endMarker) ? bytes : bytes + endMarker;
    result.outcome = readHeader(info, errors, whole, target);
    RowPlan plan;
    bool split = false;
    if (result.outcome == ScaledJpeg::Outcome::Decoded && planRows(info, whole, plan)) {
        image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        split = !image.isNull();
        if (split)
            decodeOnTwoCores(whole, std::move(plan), image, result);
        else
            result.outcome = ScaledJpeg::Outcome::TooBig;
    }
    if (result.outcome == ScaledJpeg::Outcome::Decoded && !split)
        result.outcome = decodeWhole(info, errors, image);
    jpeg_destroy_decompress(&info);

    if (result.outcome == ScaledJpeg::Outcome::Corrupt || result.outcome == ScaledJpeg::Outcome::TooBig) {
        if (result.problem.isEmpty())
            result.problem = problemOf(errors);
        return result;
    }
    if (result.outcome == ScaledJpeg::Outcome::Decoded)
        result.image = image.size() == target ? image
                                              : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

} // namespace platform
