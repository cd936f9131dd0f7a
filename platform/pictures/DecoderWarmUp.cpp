#include "platform/pictures/DecoderWarmUp.h"

#include "platform/pictures/ScaledJpeg.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace platform {

void warmUpPictureDecoding()
{
    QByteArray jpeg;
    QBuffer sink(&jpeg);
    sink.open(QIODevice::WriteOnly);
    QImage blank(16, 16, QImage::Format_RGB32);
    blank.fill(Qt::white);
    blank.save(&sink, "JPEG");
    sink.close();
    sink.open(QIODevice::ReadOnly);
    QImageReader reader(&sink);
    if (reader.format() == "jpeg")
        decodeScaledJpeg(jpeg, QSize(8, 8));
}

} // namespace platform
