#include "platform/pictures/ScaledJpeg.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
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

// A picture whose scan carries restart markers decodes in two parts at once, on two cores: after a
// marker the decoder starts afresh, so the second part is a picture of its own, made of the same
// header with its height cut and the scan from that marker on. The first part is the header with
// its height cut after one row of blocks more and the whole scan, read only that far. Where the two
// meet, each has decoded a row of blocks beyond the seam (half a row on each side), so the colour
// planes' smoothing across rows has what it draws on and every pixel comes out as in one decode.
struct PartPlan {
    QByteArray header; // the file's header up to its scan, with this part's height
    const JOCTET* scan = nullptr;
    size_t scanSize = 0;
    int markerShift = 0; // the scan's restart markers run this far ahead of the decoder's count
    int firstRow = 0; // the whole picture's output row of the part's first
    int keepFrom = 0; // the part's rows [keepFrom, keepTo) of the whole picture are kept
    int keepTo = 0;
    bool finish = false; // reads on to the end of the file, checking what follows the scan
};

struct SplitPlan {
    PartPlan first;
    PartPlan second;
};

// A scan this small decodes sooner than a second thread is woken.
constexpr size_t kSplitFromScanBytes = 16 * 1024;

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

// Where the scan's restart marker number `index` (from 0) ends, or -1 when the scan holds another
// marker first or fewer restart markers, or one out of turn: the whole decode says what is wrong.
qsizetype afterRestartMarker(const uchar* scan, qsizetype size, int index)
{
    int seen = 0;
    for (qsizetype at = 0; at + 1 < size; ++at) {
        const auto* found = static_cast<const uchar*>(std::memchr(scan + at, 0xFF, size_t(size - at - 1)));
        if (!found)
            return -1;
        at = found - scan;
        const uchar next = scan[at + 1];
        if (next == 0x00 || next == 0xFF)
            continue;
        if (next != kFirstRestart + (seen & 7))
            return -1;
        if (seen++ == index)
            return at + 2;
        ++at;
    }
    return -1;
}

bool planSplit(const jpeg_decompress_struct& info, const QByteArray& bytes, SplitPlan& plan)
{
    // clang-format off
    if (info.restart_interval == 0 || info.progressive_mode || info.arith_code || info.comps_in_scan < 2
        || info.comps_in_scan != info.num_components || QThread::idealThreadCount() < 2)
        return false;
    // clang-format on
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype scanStart = info.src->next_input_byte - data;
    const qsizetype scanSize = bytes.size() - scanStart;
    if (scanStart <= 0 || scanSize < qsizetype(kSplitFromScanBytes))
        return false;
    const qsizetype height = heightOffset(data, scanStart);
    if (height < 0)
        return false;

    // Rows of blocks, and the one nearest the middle that starts after a restart marker.
    const int blockWidth = info.max_h_samp_factor * DCTSIZE;
    const int blockHeight = info.max_v_samp_factor * DCTSIZE;
    const int perRow = (int(info.image_width) + blockWidth - 1) / blockWidth;
    const int rows = (int(info.image_height) + blockHeight - 1) / blockHeight;
    const int interval = int(info.restart_interval);
    int split = 0;
    for (int row = 1; row + 1 < rows; ++row)
        if (qint64(row) * perRow % interval == 0 && std::abs(2 * row + 1 - rows) < std::abs(2 * split + 1 - rows))
            split = row;
    if (split == 0)
        return false;
    const int markerIndex = int(qint64(split) * perRow / interval) - 1;
    const qsizetype secondScan = afterRestartMarker(data + scanStart, scanSize, markerIndex);
    if (secondScan < 0)
        return false;

    const auto headerWith = [&](int pixelRows) {
        QByteArray header(bytes.constData(), scanStart);
        header[height] = char(pixelRows >> 8);
        header[height + 1] = char(pixelRows & 0xFF);
        return header;
    };
    const int denominator = int(info.scale_denom);
    const int outputRowsPerBlock = blockHeight / denominator;
    const int seam = split * outputRowsPerBlock + outputRowsPerBlock / 2;
    plan.first.header = headerWith(std::min(int(info.image_height), (split + 1) * blockHeight));
    plan.first.scan = data + scanStart;
    plan.first.scanSize = size_t(scanSize);
    plan.first.keepTo = seam;
    plan.second.header = headerWith(int(info.image_height) - split * blockHeight);
    plan.second.scan = data + scanStart + secondScan;
    plan.second.scanSize = size_t(scanSize - secondScan);
    plan.second.markerShift = (markerIndex + 1) & 7;
    plan.second.firstRow = split * outputRowsPerBlock;
    plan.second.keepFrom = seam;
    plan.second.keepTo = int(info.output_height);
    plan.second.finish = true;
    return true;
}

// Hands libjpeg a part's header, then its scan; a restart marker numbered `markerShift` ahead of
// the one the decoder expects is the one expected.
struct PartSource {
    jpeg_source_mgr base;
    const PartPlan* plan;
    bool scanGiven;
};

void initPartSource(j_decompress_ptr) {}
void termPartSource(j_decompress_ptr) {}

boolean fillPartSource(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<PartSource*>(info->src);
    if (!source->scanGiven) {
        source->scanGiven = true;
        source->base.next_input_byte = source->plan->scan;
        source->base.bytes_in_buffer = source->plan->scanSize;
        return TRUE;
    }
    // As at the end of any file cut short: a warning, and an end marker for the decoder to meet.
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    WARNMS(info, JWRN_JPEG_EOF);
    source->base.next_input_byte = kEnd;
    source->base.bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

void skipPartSource(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<PartSource*>(info->src);
    while (count > long(source->base.bytes_in_buffer)) {
        count -= long(source->base.bytes_in_buffer);
        fillPartSource(info);
    }
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= size_t(count);
}

boolean resyncPartSource(j_decompress_ptr info, int desired)
{
    const auto* source = reinterpret_cast<PartSource*>(info->src);
    if (info->unread_marker == kFirstRestart + ((desired + source->plan->markerShift) & 7)) {
        info->unread_marker = 0;
        return TRUE;
    }
    return jpeg_resync_to_restart(info, desired);
}

struct Part {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    PartSource source{};
    ScaledJpeg::Outcome outcome = ScaledJpeg::Outcome::Corrupt;
};

ScaledJpeg::Outcome decodePart(Part& part, const PartPlan& plan, unsigned int scaleDenominator, uchar* pixels,
                               qsizetype bytesPerLine)
{
    jpeg_decompress_struct& info = part.info;
    if (setjmp(part.errors.fatal))
        return fatalOutcome(part.errors);
    jpeg_create_decompress(&info);
    part.source.base = {nullptr, 0, initPartSource, fillPartSource, skipPartSource, resyncPartSource, termPartSource};
    part.source.base.next_input_byte = reinterpret_cast<const JOCTET*>(plan.header.constData());
    part.source.base.bytes_in_buffer = size_t(plan.header.size());
    part.source.plan = &plan;
    info.src = &part.source.base;
    jpeg_read_header(&info, TRUE);
    setOutput(info, scaleDenominator);
    jpeg_start_decompress(&info);
    JSAMPARRAY spare = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                 info.output_width * 4, 1);
    const int last = plan.finish ? int(info.output_height) : plan.keepTo - plan.firstRow;
    while (int(info.output_scanline) < last) {
        const int row = plan.firstRow + int(info.output_scanline);
        JSAMPROW into = row >= plan.keepFrom && row < plan.keepTo ? pixels + row * bytesPerLine : spare[0];
        jpeg_read_scanlines(&info, &into, 1);
    }
    if (plan.finish)
        jpeg_finish_decompress(&info);
    return part.errors.base.num_warnings > 0 ? ScaledJpeg::Outcome::Corrupt : ScaledJpeg::Outcome::Decoded;
}

// libjpeg's own words for what went wrong: the fatal error, or else the first warning.
QString problemOf(const ErrorManager& errors)
{
    return QString::fromLocal8Bit(errors.fatalMessage[0] ? errors.fatalMessage : errors.firstWarning);
}

// Runs on the pool's thread; a function of its own so that a profile counts its work by name.
[[gnu::noinline]] void decodeSecondPart(Part& part, const PartPlan& plan, unsigned int scaleDenominator, uchar* pixels,
                                        qsizetype bytesPerLine, QSemaphore& done)
{
    part.outcome = decodePart(part, plan, scaleDenominator, pixels, bytesPerLine);
    done.release();
}

// The second part decodes on the shared pool while this thread decodes the first; with no thread to
// spare, the caller decodes the picture whole.
bool decodeInTwo(const SplitPlan& plan, unsigned int scaleDenominator, QImage& image, ScaledJpeg& result)
{
    Part first;
    Part second;
    reportTo(first.info, first.errors);
    reportTo(second.info, second.errors);
    uchar* pixels = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    QSemaphore done;
    const bool started = QThreadPool::globalInstance()->tryStart(
        [&] { decodeSecondPart(second, plan.second, scaleDenominator, pixels, bytesPerLine, done); });
    if (!started)
        return false;
    first.outcome = decodePart(first, plan.first, scaleDenominator, pixels, bytesPerLine);
    done.acquire();
    jpeg_destroy_decompress(&first.info);
    jpeg_destroy_decompress(&second.info);

    const Part& failed = first.outcome != ScaledJpeg::Outcome::Decoded ? first : second;
    result.outcome = failed.outcome;
    if (result.outcome != ScaledJpeg::Outcome::Decoded)
        result.problem = problemOf(failed.errors);
    return true;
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
    SplitPlan plan;
    bool split = false;
    if (result.outcome == ScaledJpeg::Outcome::Decoded && planSplit(info, whole, plan)) {
        image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        if (image.isNull())
            result.outcome = ScaledJpeg::Outcome::TooBig;
        else
            split = decodeInTwo(plan, info.scale_denom, image, result);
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
