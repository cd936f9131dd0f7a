#pragma once

// Layouts are written in twips, 1/1440 inch. At 96 dpi fifteen twips make one pixel; Qt's
// device-independent pixels are 96-dpi pixels, so high-dpi scaling applies on top unchanged.

#include <QRect>
#include <QtGlobal>

namespace platform {

inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// A control's place in twips, relative to its container's client area, as layouts give it.
struct TwipsBox {
    int left;
    int top;
    int width;
    int height;
};

inline QRect twipsRect(const TwipsBox& box)
{
    return twipsRect(box.left, box.top, box.width, box.height);
}

// The pixels of a length in twips on a layout scaled by `scale` (1: as designed).
inline int scaledTwipsToPixels(int twips, qreal scale)
{
    return twipsToPixels(qRound(twips * scale));
}

inline QRect twipsRect(const TwipsBox& box, qreal scale)
{
    return QRect(scaledTwipsToPixels(box.left, scale), scaledTwipsToPixels(box.top, scale),
                 scaledTwipsToPixels(box.width, scale), scaledTwipsToPixels(box.height, scale));
}

} // namespace platform
