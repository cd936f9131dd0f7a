#include "platform/shell/StatusNotifierItem.h"

#include "platform/Diagnostics.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

namespace platform {
namespace {

const QString kWatcher = QLatin1String(kStatusNotifierWatcher);
const QString kWatcherPath = QLatin1String(kStatusNotifierWatcherPath);
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
// How long after registering the item looks whether the watcher kept it, and how often it
// registers again when not.
constexpr std::chrono::milliseconds kRegistrationCheckAfter{1500};
constexpr int kRegistrationChecks = 5;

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
    m_checksLeft = kRegistrationChecks;
    sendRegistration();
}

void StatusNotifierItem::sendRegistration()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    qCDebug(log::shell) << "registering" << m_service << "with the tray's watcher";
    // The answer tells nothing the item needs: without a watcher the call simply goes unanswered.
    connection().send(call);
    scheduleCheck();
}

void StatusNotifierItem::scheduleCheck()
{
    // A watcher may take the item and then drop it: GNOME's AppIndicator extension, coming up,
    // also seeks the items already on the bus, and an item that registers while the extension sets
    // up the one it found is lost a moment later. So for a few seconds the item looks again now
    // and then, without waiting on the watcher, and registers anew when the watcher does not list it.
    QTimer::singleShot(kRegistrationCheckAfter, this, [this] {
        QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, kWatcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kWatcher << QStringLiteral("RegisteredStatusNotifierItems");
        auto* reply = new QDBusPendingCallWatcher(connection().asyncCall(get), this);
        connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> listed = *call;
            // No watcher, or one that does not list its items: nothing to check against.
            if (listed.isError() || m_checksLeft <= 0)
                return;
            --m_checksLeft;
            const QStringList items = listed.value().variant().toStringList();
            const bool kept = std::any_of(items.begin(), items.end(), [this](const QString& entry) {
                return entry == m_service || entry.startsWith(m_service + QLatin1Char('/'));
            });
            if (kept) {
                scheduleCheck();
            } else {
                qCDebug(log::shell) << "the tray's watcher does not list the item";
                sendRegistration();
            }
        });
    });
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

void StatusNotifierItem::ProvideXdgActivationToken(const QString&) {}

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
