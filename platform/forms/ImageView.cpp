/*
 * Shows a Picture decoded at the size it is drawn, in device pixels, and keeps that image in
 * m_decoded. preparePicture decodes ahead into a separate slot, and the next setPicture takes that
 * image if it is the same load at the same device size. paintEvent draws through shownImage, which
 * decodes again whenever the view's size or pixel ratio no longer matches the held image.
 */
#include "platform/forms/ImageView.h"

#include "platform/PlatformError.h"

#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ImageView::targetSize() const
{
    return m_stretch ? size() : m_picture.size();
}

QSize ImageView::deviceSize(QSize logical) const
{
    const qreal ratio = devicePixelRatioF();
    // For example, a 100×50 view at a pixel ratio of 1.5 needs a 150×75 image.
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

void ImageView::preparePicture(const Picture& picture)
{
    const QSize device = deviceSize(size());
    // decode runs before any member is assigned, so if it throws, the prepared slot keeps what it
    // held. A view with no size yet prepares a null image.
    QImage decoded = picture.isNull() || device.isEmpty() ? QImage() : picture.decode(device);
    m_prepared = picture;
    m_preparedImage = std::move(decoded);
}

void ImageView::setPicture(const Picture& picture)
{
    const QSize target = m_stretch ? size() : picture.size();
    const QSize device = deviceSize(target);
    QImage decoded;
    // With stretching off, the target is the picture's own size, so a prepared image matches only
    // if the view already had that size.
    if (m_prepared.isSameLoad(picture) && m_preparedImage.size() == device)
        decoded = m_preparedImage;
    else if (!picture.isNull() && !target.isEmpty())
        decoded = picture.decode(device);
    // The prepared image is dropped whether it was used or not, so it holds no memory after this
    // call.
    m_prepared = Picture();
    m_preparedImage = QImage();
    m_picture = picture;
    m_decoded = std::move(decoded);
    // The pixel ratio lets the painter treat the image as logical pixels when it draws into
    // targetSize().
    m_decoded.setDevicePixelRatio(devicePixelRatioF());
    if (!m_stretch && !picture.isNull())
        resize(picture.size());
    updateOpacity();
    update();
}

void ImageView::setStretch(bool stretch)
{
    if (m_stretch == stretch)
        return;
    m_stretch = stretch;
    if (!m_stretch && !m_picture.isNull())
        resize(m_picture.size());
    updateOpacity();
    update();
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateOpacity();
}

// A picture without transparency that covers the whole view hides what lies beneath it, so Qt is
// told to paint nothing beneath: a lesson then repaints the picture alone, not the frame and the
// window under it.
void ImageView::updateOpacity()
{
    const QSize drawn = targetSize();
    // With stretching off and a view larger than its picture, the picture does not cover the view,
    // so the view stays non-opaque.
    const bool covers = drawn.width() >= width() && drawn.height() >= height();
    setAttribute(Qt::WA_OpaquePaintEvent, covers && !m_decoded.isNull() && !m_decoded.hasAlphaChannel());
}

QImage ImageView::shownImage()
{
    const QSize wanted = deviceSize(targetSize());
    if (m_picture.isNull() || wanted.isEmpty())
        return {};
    // After a resize or a move to a screen with another pixel ratio, the held image no longer
    // matches and is decoded again.
    if (m_decoded.size() != wanted) {
        try {
            m_decoded = m_picture.decode(wanted);
            m_decoded.setDevicePixelRatio(devicePixelRatioF());
        } catch (const PlatformError&) {
            // The picture decoded once already; failing now at another size leaves the old image.
        }
    }
    return m_decoded;
}

void ImageView::paintEvent(QPaintEvent*)
{
    const QImage image = shownImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target rectangle is in logical pixels; a kept older image of another size is scaled into
    // it smoothly.
    painter.drawImage(QRect(QPoint(0, 0), targetSize()), image);
}

} // namespace platform
