/*
 * Checks that asking the desktop's status-notifier watcher whether a panel is present does not
 * block the application. A private dbus-daemon is started before QApplication exists, and a fake
 * watcher on a second connection holds back its answer to that question. Meanwhile a zero-interval
 * timer counts event-loop passes to show the window stays free. Once the watcher answers, the icon
 * must register with it exactly once.
 */
#include "platform/shell/NotificationArea.h"
#include "platform/shell/StatusNotifierItem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPixmap>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/types.h>

namespace {

// A session bus of the test's own, started before anything asks for one and stopped after.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        // --print-address and --print-pid both write to standard output, address first, so two
        // fgets calls read them in that order.
        FILE* daemon = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!daemon)
            return;
        char address[512] = {};
        char pid[32] = {};
        // If either line is missing, m_pid stays 0, the environment is left unchanged and
        // started() reports false; trimmed() drops the newline that fgets keeps.
        if (std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon)) {
            m_pid = pid_t(std::atol(pid));
            ::setenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address).trimmed().constData(), 1);
        }
        ::pclose(daemon);
    }
    ~PrivateSessionBus()
    {
        // Only a daemon whose pid was read is stopped.
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

// A watcher with a panel that holds its answer to whether a panel is there until told to give
// it, as a watcher that hangs does, and lists the items that register.
class HeldWatcher : public QDBusVirtualObject {
public:
    explicit HeldWatcher(QDBusConnection connection)
        : m_connection(std::move(connection))
    {
    }

    // Answers registrations at once and records the item names. It keeps the
    // IsStatusNotifierHostRegistered Get unanswered, and answers any other Get with the list of
    // items. Returning false leaves any other message unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QVariantList arguments = message.arguments();
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            m_items << arguments.value(0).toString();
            m_connection.send(message.createReply());
        } else if (message.member() == QLatin1String("Get")
                   && arguments.value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered")) {
            m_question = message;
        } else if (message.member() == QLatin1String("Get")) {
            m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(m_items))));
        } else {
            return false;
        }
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

    bool holdsQuestion() const { return m_question.has_value(); }
    // Must only be called while holdsQuestion() is true; it replies true and clears the held
    // message.
    void answer()
    {
        m_connection.send(m_question->createReply(QVariant::fromValue(QDBusVariant(true))));
        m_question.reset();
    }
    const QStringList& items() const { return m_items; }

private:
    QDBusConnection m_connection;
    std::optional<QDBusMessage> m_question;
    QStringList m_items;
};

} // namespace

class TestSystemNotificationArea : public QObject {
    Q_OBJECT
public:
    explicit TestSystemNotificationArea(bool busStarted)
        : m_busStarted(busStarted)
    {
    }

private slots:
    void hungWatcherLeavesTheWindowFree();

private:
    bool m_busStarted;
};

// The program asks the desktop's watcher whether a panel shows its icon. The window goes on
// answering while the watcher holds its answer, and the icon goes to the panel the answer tells of.
void TestSystemNotificationArea::hungWatcherLeavesTheWindowFree()
{
    if (!m_busStarted)
        QSKIP("dbus-daemon could not start a bus for the test");
    // A separate named connection plays the desktop, so the watcher's replies reach the program
    // through the bus.
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    HeldWatcher watcher(desktop);
    QVERIFY(desktop.registerVirtualObject(QLatin1String(platform::kStatusNotifierWatcherPath), &watcher));
    QVERIFY(desktop.registerService(QLatin1String(platform::kStatusNotifierWatcher)));

    QWidget window;
    window.show();
    int pings = 0;
    QTimer ping;
    connect(&ping, &QTimer::timeout, this, [&pings] { ++pings; });
    // A zero-interval timer ticks on each pass through the event loop, so pings grows only while
    // the window's thread is not blocked.
    ping.start(0);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    const std::unique_ptr<platform::NotificationArea> area = platform::makeSystemNotificationArea();
    const auto icon = area->addIcon(&window, QIcon(picture), QStringLiteral("tip"), [](uint32_t) {});

    QTRY_VERIFY(watcher.holdsQuestion());
    const int pingsBefore = pings;
    // Three more ticks while the question is still held show the event loop kept running during
    // the wait.
    QTRY_VERIFY(pings >= pingsBefore + 3);
    QVERIFY2(watcher.holdsQuestion(), "the question was dropped while the watcher held its answer");
    QVERIFY2(watcher.items().isEmpty(), "the icon registered before the watcher answered");

    // Only after the answer may the icon register, and exactly one registration is expected.
    watcher.answer();
    QTRY_COMPARE(watcher.items().size(), 1);
    desktop.unregisterService(QLatin1String(platform::kStatusNotifierWatcher));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

int main(int argc, char** argv)
{
    // Constructed before QApplication, so the private bus address is set before anything connects
    // to the session bus.
    const PrivateSessionBus bus;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSystemNotificationArea test(bus.started());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemnotificationarea.moc"
