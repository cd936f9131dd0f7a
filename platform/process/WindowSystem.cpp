/*
 * Reads the session from the environment and the arguments, picks a QT_QPA_PLATFORM from it and
 * sets it before the application object exists; separately, tells whether a window without a
 * maximize box stays unmaximizable under the current platform and desktop.
 */
#include "platform/process/WindowSystem.h"

#include "platform/Diagnostics.h"

#include <QGuiApplication>
#include <QList>
#include <QtGlobal>
#include <cstring>

namespace platform {

SessionEnvironment SessionEnvironment::current(int argc, char** argv)
{
    SessionEnvironment session{
        .qpaPlatform = qgetenv("QT_QPA_PLATFORM"),
        .currentDesktop = qgetenv("XDG_CURRENT_DESKTOP"),
        .sessionType = qgetenv("XDG_SESSION_TYPE"),
        .display = qgetenv("DISPLAY"),
    };
    // argv[0] is the program's own name, so the scan starts at 1; only the flag's presence counts,
    // not the value after it.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            session.platformArgument = true;
    return session;
}

QByteArray preferredWindowSystem(const SessionEnvironment& session)
{
    // Example: wayland session, DISPLAY=:0, XDG_CURRENT_DESKTOP=ubuntu:GNOME gives xcb;wayland;
    // QT_QPA_PLATFORM set, no DISPLAY, or a KDE desktop gives empty.
    if (!session.qpaPlatform.isEmpty() || session.platformArgument)
        return {};
    if (session.sessionType != "wayland" || session.display.isEmpty())
        return {};
    if (!session.currentDesktop.split(':').contains("GNOME"))
        return {};
    // Should Xwayland not answer, Qt goes on to the native window.
    return "xcb;wayland";
}

void chooseWindowSystem(int argc, char** argv)
{
    const QByteArray platform = preferredWindowSystem(SessionEnvironment::current(argc, argv));
    qCDebug(log::process) << "window system:" << (platform.isEmpty() ? QByteArray("as the session or Qt chooses") : platform);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

bool windowManagerWithholdsMaximize(const QString& platformName, const QByteArray& currentDesktop)
{
    if (platformName.startsWith(QLatin1String("wayland")))
        return false;
    // Entries are matched whole, so only an entry exactly KDE makes this false off Wayland.
    return !currentDesktop.split(':').contains("KDE");
}

bool windowManagerWithholdsMaximize()
{
    return windowManagerWithholdsMaximize(QGuiApplication::platformName(), qgetenv("XDG_CURRENT_DESKTOP"));
}

} // namespace platform
