#include "platform/NotificationArea.h"

#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace platform {
namespace {

struct ActivationMessages {
    QSystemTrayIcon::ActivationReason reason;
    std::array<uint32_t, 2> messages; // 0 ends the list
};

// Qt reports clicks, not mouse moves, so these are the messages an icon can produce here.
constexpr std::array<ActivationMessages, 4> kActivationMessages{{
    {QSystemTrayIcon::Trigger, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
    {QSystemTrayIcon::DoubleClick, {WM_LBUTTONDBLCLK, 0}},
    {QSystemTrayIcon::Context, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
    {QSystemTrayIcon::MiddleClick, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
}};

// An icon given no picture still takes its place in the area, empty, as the system's does;
// Qt refuses to show an icon without one.
QIcon shownIcon(const QIcon& icon)
{
    if (!icon.isNull())
        return icon;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

class SystemIcon;

// Every icon shown through the desktop, so that the D-Bus area's arrival can reach them all.
std::set<SystemIcon*>& liveIcons()
{
    static std::set<SystemIcon*> icons;
    return icons;
}

class SystemIcon : public NotificationAreaIcon {
public:
    SystemIcon(QWidget* window, const QIcon& icon, const QString& tip, MouseActivity activity)
        : m_window(window)
        , m_picture(shownIcon(icon))
        , m_tip(tip)
        , m_activity(std::move(activity))
    {
        make();
        liveIcons().insert(this);
    }

    ~SystemIcon() override
    {
        liveIcons().erase(this);
        drop();
    }

    void setIcon(const QIcon& icon) override
    {
        m_picture = shownIcon(icon);
        if (m_icon)
            m_icon->setIcon(m_picture);
    }

    void setToolTip(const QString& tip) override
    {
        m_tip = tip;
        if (m_icon)
            m_icon->setToolTip(tip);
    }

    // Qt chooses between the D-Bus area and XEmbed when it makes an icon; a new one chooses again
    // among the areas there are now.
    void remake()
    {
        drop();
        make();
    }

private:
    // Shown even while the desktop has no area: Qt then waits for one (XEmbed) or registers the
    // item as soon as a watcher appears (D-Bus), and registers again after either restarts.
    void make()
    {
        if (!m_window)
            return;
        m_icon = new QSystemTrayIcon(m_picture, m_window);
        m_icon->setToolTip(m_tip);
        QObject::connect(m_icon, &QSystemTrayIcon::activated, m_icon,
                         [activity = m_activity](QSystemTrayIcon::ActivationReason reason) {
                             for (const ActivationMessages& row : kActivationMessages) {
                                 if (row.reason != reason)
                                     continue;
                                 for (const uint32_t message : row.messages) {
                                     if (message)
                                         activity(message);
                                 }
                             }
                         });
        m_icon->show();
    }

    void drop()
    {
        // The window deletes the icon with itself; after the application is gone there is no
        // desktop left to take it from.
        if (m_icon && QCoreApplication::instance())
            delete m_icon.data();
    }

    QPointer<QWidget> m_window;
    QIcon m_picture;
    QString m_tip;
    MouseActivity m_activity;
    QPointer<QSystemTrayIcon> m_icon;
};

// Under X11 Qt uses the D-Bus area only when a host is there as the icon is made, and XEmbed
// otherwise, for good: an icon made before a panel or an extension brings the D-Bus area would
// never show in it. So when a StatusNotifierWatcher comes onto the session bus and none of the
// program's items is registered there (Qt names them after the process), the icons are made anew.
// Elsewhere, and for an icon already on the bus, Qt follows the watcher by itself.
void watchForDBusArea()
{
    static QPointer<QDBusServiceWatcher> watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (watcher || !bus.isConnected())
        return;
    watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
                                      QDBusServiceWatcher::WatchForRegistration, QCoreApplication::instance());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, watcher, [] {
        const QString ours = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
        const QDBusReply<QStringList> names = QDBusConnection::sessionBus().interface()->registeredServiceNames();
        if (names.isValid()
            && std::any_of(names.value().cbegin(), names.value().cend(),
                           [&ours](const QString& name) { return name.startsWith(ours); }))
            return;
        for (SystemIcon* icon : liveIcons())
            icon->remake();
    });
}

class SystemNotificationArea : public NotificationArea {
public:
    std::unique_ptr<NotificationAreaIcon> addIcon(QWidget* window, const QIcon& icon, const QString& tip,
                                                  MouseActivity activity) override
    {
        watchForDBusArea();
        return std::make_unique<SystemIcon>(window, icon, tip, std::move(activity));
    }
};

} // namespace

std::unique_ptr<NotificationArea> makeSystemNotificationArea()
{
    return std::make_unique<SystemNotificationArea>();
}

} // namespace platform
