#pragma once

// The program's icon for its windows and the tray: the square pictures made from the portrait, one
// for each size a desktop asks for, so that a title bar or a tray shows a picture drawn at its
// size instead of the 100 x 150 portrait squeezed into a square. The same pictures are installed
// as the desktop's icons.

#include "ApplicationIconPixels.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

inline QIcon applicationIcon()
{
    QIcon icon;
    // Up to 64 px: X wants every size at once when a window takes the icon, and 128 and 256 px
    // cost more than all the program's captions; a desktop that shows a larger icon takes the
    // installed one, which the window class and the desktop file name lead it to. The pixels are
    // the PNGs' own, decoded at build time: the start-up inflates none of them.
    for (const IconPixels& pixels : kIconPixels) {
        const QImage image(reinterpret_cast<const uchar*>(pixels.argb), pixels.size, pixels.size,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
