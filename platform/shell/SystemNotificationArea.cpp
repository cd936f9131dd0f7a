#include "platform/shell/NotificationArea.h"

#include "platform/process/FirstPaint.h"
#include "platform/shell/StatusNotifierItem.h"
#include "platform/shell/WindowMessage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>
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

void report(const MouseActivity& activity, QSystemTrayIcon::ActivationReason reason)
{
    for (const ActivationMessages& row : kActivationMessages) {
        if (row.reason != reason)
            continue;
        for (const uint32_t message : row.messages) {
            if (message)
                activity(message);
        }
    }
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class SystemIcon;

std::set<SystemIcon*>& liveIcons()
{
    // Never destroyed, so that an icon that outlives it at the process's end still finds it.
    static std::set<SystemIcon*>& icons = *new std::set<SystemIcon*>;
    return icons;
}

// An icon shows in the D-Bus area when the desktop has one, and otherwise, under X11, through
// XEmbed. Qt's own tray icon would choose between the two only once per process, with its first
// icon, and keep to it: so the D-Bus side is our own item, and Qt's icon is made only while there
// is no D-Bus area, when Qt chooses XEmbed. Both wait for their area: Qt docks its icon as soon as
// an XEmbed tray appears and again after it restarts; the item is registered whenever a watcher
// appears. Where no area ever comes, the icon and its tip stay unseen: the windows keep their own
// tips and take nothing of the icon's.
class SystemIcon : public NotificationAreaIcon {
public:
    SystemIcon(QWidget* window, const QIcon& icon, const QString& tip, MouseActivity activity)
        : m_window(window)
        , m_picture(shownIcon(icon))
        , m_tip(tip)
        , m_activity(std::move(activity))
    {
        liveIcons().insert(this);
    }

    ~SystemIcon() override
    {
        liveIcons().erase(this);
        dropXEmbed();
    }

    void setIcon(const QIcon& icon) override
    {
        m_picture = shownIcon(icon);
        if (m_xembed)
            m_xembed->setIcon(m_picture);
        if (m_item)
            m_item->setIcon(m_picture);
    }

    void setToolTip(const QString& tip) override
    {
        m_tip = tip;
        if (m_xembed)
            m_xembed->setToolTip(tip);
        if (m_item)
            m_item->setToolTip(tip);
    }

    // Shows the icon in the area the desktop has now.
    void follow(bool dbusArea)
    {
        if (!m_window)
            return;
        if (dbusArea || !onX11()) {
            dropXEmbed();
            if (!m_item)
                m_item = std::make_unique<StatusNotifierItem>(
                    m_picture, m_tip, [activity = m_activity](QSystemTrayIcon::ActivationReason reason) {
                        report(activity, reason);
                    });
            m_item->registerWithWatcher();
            return;
        }
        m_item.reset();
        if (m_xembed)
            return;
        m_xembed = new QSystemTrayIcon(m_picture, m_window);
        m_xembed->setToolTip(m_tip);
        QObject::connect(m_xembed, &QSystemTrayIcon::activated, m_xembed,
                         [activity = m_activity](QSystemTrayIcon::ActivationReason reason) {
                             report(activity, reason);
                         });
        m_xembed->show();
    }

private:
    void dropXEmbed()
    {
        // The window deletes the icon with itself; after the application is gone there is no
        // desktop left to take it from.
        if (m_xembed && QCoreApplication::instance())
            delete m_xembed.data();
    }

    QPointer<QWidget> m_window;
    QIcon m_picture;
    QString m_tip;
    MouseActivity m_activity;
    QPointer<QSystemTrayIcon> m_xembed;
    std::unique_ptr<StatusNotifierItem> m_item;
};

// How often, and how far apart, a watcher that stays silent is asked: some twenty seconds in all.
constexpr int kQuestionsWhileSilent = 10;
constexpr std::chrono::milliseconds kAskAgainAfter{2000};

// Asks whether the desktop shows a D-Bus area now (a watcher on the session bus that has a host)
// and shows every icon in the area the answer gives. The question is asked without waiting: a
// watcher that hangs costs the window nothing, and its silence for a second counts as no area.
// A watcher that has just come may be busy starting (kded loads its other modules first): while it
// stays silent the question is asked again now and then, and the icons move once it answers.
// Only the answer to the latest question counts, as watchers may come and go between two answers.
void askForDBusArea(int timesLeft)
{
    static quint64 asked = 0;
    const quint64 question = ++asked;
    const auto follow = [question](bool shown) {
        if (question != asked)
            return;
        for (SystemIcon* icon : liveIcons())
            icon->follow(shown);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        follow(false);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kStatusNotifierWatcher),
                                                      QLatin1String(kStatusNotifierWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QLatin1String(kStatusNotifierWatcher) << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(get, 1000), QCoreApplication::instance());
    QObject::connect(reply, &QDBusPendingCallWatcher::finished, reply,
                     [follow, question, timesLeft](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<QDBusVariant> answer = *call;
                         follow(!answer.isError() && answer.value().variant().toBool());
                         if (answer.isError() && answer.error().type() == QDBusError::NoReply && timesLeft > 1)
                             QTimer::singleShot(kAskAgainAfter, QCoreApplication::instance(), [question, timesLeft] {
                                 if (question == asked)
                                     askForDBusArea(timesLeft - 1);
                             });
                     });
}

void followDBusArea()
{
    askForDBusArea(kQuestionsWhileSilent);
}

// Follows the D-Bus area as watchers come and go on the session bus, for every icon.
void watchDBusArea()
{
    static QPointer<QDBusServiceWatcher> watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (watcher || !bus.isConnected())
        return;
    watcher = new QDBusServiceWatcher(QLatin1String(kStatusNotifierWatcher), bus,
                                      QDBusServiceWatcher::WatchForRegistration
                                          | QDBusServiceWatcher::WatchForUnregistration,
                                      QCoreApplication::instance());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, watcher, followDBusArea);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher, followDBusArea);
}

class SystemNotificationArea : public NotificationArea {
public:
    std::unique_ptr<NotificationAreaIcon> addIcon(QWidget* window, const QIcon& icon, const QString& tip,
                                                  MouseActivity activity) override
    {
        auto shown = std::make_unique<SystemIcon>(window, icon, tip, std::move(activity));
        // The icon waits for its window's first paint: docking in a tray and asking the session
        // bus take answers from other programs, which would otherwise hold the window back.
        const auto follow = [] {
            watchDBusArea();
            followDBusArea();
        };
        if (window)
            onceOnScreen(*window, follow);
        else
            follow();
        return shown;
    }
};

} // namespace

std::unique_ptr<NotificationArea> makeSystemNotificationArea()
{
    return std::make_unique<SystemNotificationArea>();
}

} // namespace platform
