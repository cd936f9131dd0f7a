/*
 * Checks two decisions about the window system from fixed inputs, with no display opened.
 * preferredWindowSystem takes a SessionEnvironment and, in these rows, returns the platform list
 * "xcb;wayland" only for a GNOME Wayland session with DISPLAY set and no platform chosen by the
 * user; otherwise it returns an empty array. windowManagerWithholdsMaximize takes the Qt platform
 * name and the desktop name and reports whether a resizable window would be maximized.
 */
#include "platform/process/WindowSystem.h"

#include <QtTest>

using platform::SessionEnvironment;

// Xwayland on GNOME's Wayland session alone, and never over the user's own choice; a fixed size
// wherever the window manager would maximize a resizable window.
class TestWindowSystem : public QObject {
    Q_OBJECT

private slots:
    void preferred_data();
    void preferred();
    void platformArgumentIsTheUsersChoice();
    void maximizeWithheld_data();
    void maximizeWithheld();
};

void TestWindowSystem::preferred_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("expected");

    // A Qt platform list is tried in order, so xcb through Xwayland comes first and wayland is the
    // fallback.
    QTest::newRow("GNOME on Wayland") << QByteArray() << QByteArray("GNOME") << QByteArray("wayland") << QByteArray(":0")
                                      << QByteArray("xcb;wayland");
    // The desktop name is a colon-separated list, and GNOME counts when it is one whole entry of
    // it.
    QTest::newRow("GNOME among others") << QByteArray() << QByteArray("ubuntu:GNOME") << QByteArray("wayland")
                                        << QByteArray(":1") << QByteArray("xcb;wayland");
    // With DISPLAY empty there is no X server to reach, so no preference is given.
    QTest::newRow("GNOME without Xwayland") << QByteArray() << QByteArray("GNOME") << QByteArray("wayland")
                                            << QByteArray() << QByteArray();
    QTest::newRow("GNOME on X11") << QByteArray() << QByteArray("GNOME") << QByteArray("x11") << QByteArray(":0")
                                  << QByteArray();
    // A platform already named in qpa is the user's own choice and is left alone.
    QTest::newRow("the user's platform") << QByteArray("wayland") << QByteArray("GNOME") << QByteArray("wayland")
                                         << QByteArray(":0") << QByteArray();
    QTest::newRow("KDE on Wayland") << QByteArray() << QByteArray("KDE") << QByteArray("wayland") << QByteArray(":0")
                                    << QByteArray();
    // GNOME as part of a longer entry does not match.
    QTest::newRow("a name that only contains GNOME") << QByteArray() << QByteArray("GNOME-Flashback-like")
                                                     << QByteArray("wayland") << QByteArray(":0") << QByteArray();
    QTest::newRow("no desktop named") << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray(":0")
                                      << QByteArray();
}

void TestWindowSystem::preferred()
{
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, expected);
    // Fields not named keep their defaults, so platformArgument stays false in these rows.
    const SessionEnvironment environment{
        .qpaPlatform = qpa, .currentDesktop = desktop, .sessionType = session, .display = display};
    QCOMPARE(platform::preferredWindowSystem(environment), expected);
}

// argc is 3, the count of non-null argv entries.
void TestWindowSystem::platformArgumentIsTheUsersChoice()
{
    char program[] = "tarbalun";
    char option[] = "-platform";
    char value[] = "wayland";
    char* argv[] = {program, option, value, nullptr};
    SessionEnvironment environment = SessionEnvironment::current(3, argv);
    QVERIFY(environment.platformArgument);
    // Each field is overwritten with the GNOME-on-Wayland values that would otherwise give
    // "xcb;wayland", so only the -platform flag read from argv can explain the empty result.
    environment.qpaPlatform.clear();
    environment.currentDesktop = "GNOME";
    environment.sessionType = "wayland";
    environment.display = ":0";
    QCOMPARE(platform::preferredWindowSystem(environment), QByteArray());
}

void TestWindowSystem::maximizeWithheld_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<bool>("withheld");

    // Only xcb with GNOME or with no desktop named withholds maximize; KDE and either Wayland name
    // do not.
    QTest::newRow("X11 on GNOME") << QStringLiteral("xcb") << QByteArray("GNOME") << true;
    QTest::newRow("X11 without a desktop named") << QStringLiteral("xcb") << QByteArray() << true;
    QTest::newRow("X11 on KDE") << QStringLiteral("xcb") << QByteArray("KDE") << false;
    QTest::newRow("Wayland on GNOME") << QStringLiteral("wayland") << QByteArray("GNOME") << false;
    QTest::newRow("Wayland with EGL") << QStringLiteral("wayland-egl") << QByteArray() << false;
}

void TestWindowSystem::maximizeWithheld()
{
    QFETCH(QString, platform);
    QFETCH(QByteArray, desktop);
    QFETCH(bool, withheld);
    QCOMPARE(platform::windowManagerWithholdsMaximize(platform, desktop), withheld);
}

QTEST_GUILESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
