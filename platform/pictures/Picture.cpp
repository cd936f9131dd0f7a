#include "platform/pictures/Picture.h"

#include "platform/Diagnostics.h"
#include "platform/FileReasons.h"
#include "platform/OpenedFile.h"
#include "platform/pictures/ScaledJpeg.h"
#include "platform/PlatformError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString loadingFailed(const QString& path)
{
    return QStringLiteral("تحميل الصورة «%1»").arg(path);
}

// True when a file of a format with a closing marker lacks it: the file was cut short.
bool lacksItsEnd(const QByteArray& bytes, const QByteArray& format)
{
    if (format == "jpeg" || format == "jpg")
        return !bytes.endsWith(QByteArrayView("\xFF\xD9", 2));
    if (format == "png")
        return !bytes.endsWith(QByteArrayView("IEND\xAE\x42\x60\x82", 8));
    if (format == "gif")
        return !bytes.endsWith(';');
    return false;
}

// The decoder's complaint about the pixel data, sorted into a file cut short and one damaged.
QString dataReason(const QString& detail, const QByteArray& bytes, const QByteArray& format)
{
    const bool cut = lacksItsEnd(bytes, format) || detail.contains(QLatin1String("premature end"), Qt::CaseInsensitive);
    const QString reason = cut ? QStringLiteral("الملف مقطوع قبل نهاية بيانات الصورة")
                               : QStringLiteral("بيانات الصورة تالفة");
    return detail.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, detail);
}

// The picture may be whole, but the memory its decoding needs cannot be had: a reason of its own,
// so that nobody throws away a good file as damaged.
QString tooBigReason(QSize size, const QString& detail)
{
    const QString reason = QStringLiteral("الصورة أكبر من أن تُعرض: لا تتسع الذاكرة لفكّ صورة أبعادها %1×%2")
                               .arg(size.width())
                               .arg(size.height());
    return detail.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, detail);
}

// The picture's data turned out larger or smaller than its header said; nothing sized by the header
// may be trusted with it.
QString mismatchReason(QSize decoded, QSize declared)
{
    return QStringLiteral("أبعاد الصورة في بياناتها %1×%2 تخالف أبعادها في ترويستها %3×%4")
        .arg(decoded.width())
        .arg(decoded.height())
        .arg(declared.width())
        .arg(declared.height());
}

// The JPEG decoder reports corrupt or truncated data only as warnings and still hands back an
// image; these warnings are collected while a picture decodes and turn into an error.
class DecoderWarnings {
public:
    DecoderWarnings()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&DecoderWarnings::handle);
    }
    ~DecoderWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    const QString& first() const { return m_first; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const bool fromImageIo = context.category && qstrncmp(context.category, "qt.gui.imageio", 14) == 0;
        if (s_current && type == QtWarningMsg && fromImageIo) {
            if (s_current->m_first.isEmpty())
                s_current->m_first = message;
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    QString m_first;
    static inline DecoderWarnings* s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

Picture LoadPicture(const QString& path)
{
    const QString failed = loadingFailed(path);
    // Checked on the open descriptor, so that nothing can hold the window in open() or read().
    // open()'s errno tells a missing file from a symlink loop or a directory on the way that may
    // not be entered.
    const OpenedFile opened = openWithoutWaiting(QFile::encodeName(path).constData());
    if (opened.descriptor < 0)
        throw PlatformError(failed, openFailureReason(opened.error));
    const int handle = opened.descriptor;
    const struct stat& status = opened.status;
    if (!S_ISREG(status.st_mode)) {
        ::close(handle);
        throw PlatformError(failed, notRegularFileReason(status.st_mode));
    }
    if (status.st_size > Picture::kMaxFileBytes) {
        ::close(handle);
        throw PlatformError(failed, QStringLiteral("الملف أكبر من أن يكون صورة درس (%1 بايت)").arg(status.st_size));
    }
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        throw PlatformError(failed, QStringLiteral("تعذّر فتح الملف (%1)").arg(file.errorString()));
    }
    Picture picture;
    picture.m_path = path;
    picture.m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(failed, QStringLiteral("تعذّرت قراءة الملف من القرص (%1)").arg(file.errorString()));
    if (picture.m_bytes.isEmpty())
        throw PlatformError(failed, QStringLiteral("الملف فارغ"));

    QBuffer buffer(&picture.m_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    picture.m_format = reader.format();
    if (picture.m_format.isEmpty())
        throw PlatformError(failed, QStringLiteral("الملف ليس صورة بصيغة معروفة"));
    // A picture stored sideways with an orientation tag is shown upright, at its upright size.
    reader.setAutoTransform(true);
    picture.m_quarterTurned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    picture.m_size = reader.size();
    if (!picture.m_size.isValid())
        throw PlatformError(failed, QStringLiteral("ترويسة الصورة ناقصة أو تالفة: الملف مقطوع أو فاسد قبل أن تُعرف أبعادها"));
    // clang-format off
    if (picture.m_size.isEmpty())
        throw PlatformError(failed, QStringLiteral("أبعاد الصورة %1×%2 لا تصلح لصورة")
                                        .arg(picture.m_size.width())
                                        .arg(picture.m_size.height()));
    if (picture.m_quarterTurned)
        picture.m_size.transpose();
    if (qint64(picture.m_size.width()) * picture.m_size.height() > Picture::kMaxPixels)
        throw PlatformError(failed, QStringLiteral("أبعاد الصورة %1×%2 أكبر مما تحتمله الذاكرة")
                                        .arg(picture.m_size.width())
                                        .arg(picture.m_size.height()));
    // clang-format on
    return picture;
}

QImage Picture::decode(QSize size) const
{
    if (isNull())
        return {};
    // A JPEG decodes straight at the size it is shown at, through libjpeg's own scaling.
    if (m_format == "jpeg") {
        const ScaledJpeg jpeg = decodeScaledJpeg(m_bytes, size.isValid() && !size.isEmpty() ? size : m_size);
        if (jpeg.outcome == ScaledJpeg::Outcome::Decoded) {
            qCDebug(log::pictures) << "decoded" << m_path << "from" << m_size << "at" << jpeg.image.size();
            return jpeg.image;
        }
        if (jpeg.outcome == ScaledJpeg::Outcome::Corrupt)
            throw PlatformError(loadingFailed(m_path), dataReason(jpeg.problem, m_bytes, m_format));
        if (jpeg.outcome == ScaledJpeg::Outcome::TooBig)
            throw PlatformError(loadingFailed(m_path), tooBigReason(m_size, jpeg.problem));
    }
    QByteArray bytes = m_bytes; // shared, not copied
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, m_format);
    reader.setAutoTransform(true);
    if (size.isValid() && size != m_size)
        reader.setScaledSize(m_quarterTurned ? size.transposed() : size);

    // Qt's decoders other than JPEG's decode the whole picture before scaling it, and refuse one
    // whose pixels would pass the reader's allocation limit; such a picture is too big, not damaged.
    const qint64 fullBytes = qint64(m_size.width()) * m_size.height() * QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8;
    const int limitMegabytes = QImageReader::allocationLimit();
    if (limitMegabytes > 0 && fullBytes > qint64(limitMegabytes) * 1024 * 1024)
        throw PlatformError(loadingFailed(m_path), tooBigReason(m_size, {}));

    DecoderWarnings warnings;
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc&) {
        throw PlatformError(loadingFailed(m_path), tooBigReason(m_size, {}));
    }
    if (image.isNull())
        throw PlatformError(loadingFailed(m_path), dataReason(reader.errorString(), m_bytes, m_format));
    if (!warnings.first().isEmpty())
        throw PlatformError(loadingFailed(m_path), dataReason(warnings.first(), m_bytes, m_format));
    // A GIF's first frame may name one size and its screen, which the decoder yields, another.
    if (image.size() != (size.isValid() ? size : m_size))
        throw PlatformError(loadingFailed(m_path), mismatchReason(image.size(), m_size));
    return image;
}

} // namespace platform
