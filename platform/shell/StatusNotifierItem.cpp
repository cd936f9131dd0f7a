#include "platform/shell/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

namespace platform {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

StatusNotifierPixmaps pixmapsOf(const QIcon& icon)
{
    StatusNotifierPixmaps pixmaps;
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
        pixmap.pixels.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uint32_t*>(pixmap.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(row[x]);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(const QIcon& icon, const QString& tip, Activation activated)
    : m_pixmaps(pixmapsOf(icon))
    , m_tip(tip)
    , m_activated(std::move(activated))
{
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    // The name the desktop's areas expect of an item: the process, then the item's number in it.
    static int items = 0;
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++items);
    // A connection of its own: every item lives at the same path.
    QDBusConnection bus = connection();
    bus.registerService(m_service);
    bus.registerObject(kItemPath, this,
                       QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots
                           | QDBusConnection::ExportAllSignals);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Leaving the bus is what tells the watcher that the item is gone.
    QDBusConnection::disconnectFromBus(m_service);
}

QDBusConnection StatusNotifierItem::connection() const
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_service);
}

void StatusNotifierItem::setIcon(const QIcon& icon)
{
    m_pixmaps = pixmapsOf(icon);
    emit NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& tip)
{
    m_tip = tip;
    emit NewToolTip();
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // The answer tells nothing the item needs: without a watcher the call simply goes unanswered.
    connection().send(call);
}

QString StatusNotifierItem::id() const
{
    return QGuiApplication::desktopFileName().isEmpty() ? QCoreApplication::applicationName()
                                                        : QGuiApplication::desktopFileName();
}

QString StatusNotifierItem::title() const
{
    return QGuiApplication::applicationDisplayName();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    return {{}, {}, m_tip, {}};
}

void StatusNotifierItem::Activate(int, int)
{
    m_activated(QSystemTrayIcon::Trigger);
}

void StatusNotifierItem::SecondaryActivate(int, int)
{
    m_activated(QSystemTrayIcon::MiddleClick);
}

void StatusNotifierItem::ContextMenu(int, int)
{
    m_activated(QSystemTrayIcon::Context);
}

void StatusNotifierItem::Scroll(int, const QString&) {}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

} // namespace platform
