#include "platform/runtime/ArabicMessageBox.h"

#include "platform/text/FontConfiguration.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

namespace platform {

int widthForTitle(const QString& title)
{
    // A box may come before the event loop, while the start is still under way.
    useFontConfiguration();
    // Window managers draw titles in a bold face of about the desktop's size, beside an icon and
    // two or three buttons; this leaves room for all of them.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() + 1);
    constexpr int kTitleBarExtras = 140;
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtras;
}

void prepareArabicMessageBox(QMessageBox& box)
{
    box.setLayoutDirection(Qt::RightToLeft);
    box.setTextFormat(Qt::PlainText);
    // A message box sizes itself to its texts and buttons only, and wraps lines past about 500
    // pixels: a path broken over two lines is hard to read back. A spacer across its grid makes it
    // as wide as its title and its detail's longest line need, up to the screen's width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    int width = widthForTitle(box.windowTitle());
    const QFontMetrics metrics(box.font());
    constexpr int kIconAndMargins = 100;
    for (const QString& line : box.informativeText().split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line) + kIconAndMargins);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = qMin(width, screen->availableGeometry().width() * 9 / 10);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace platform
