#pragma once

// Which window system the program asks Qt for. On GNOME's Wayland session Qt draws a native
// window's title bar itself, and draws maximize and minimize on it whatever the window withholds;
// through Xwayland the shell draws the title bar, leaves off what the window withholds, honours it
// from the keyboard and the overview too, and lets the window open where it asks (the screen's
// centre). A choice the user made (QT_QPA_PLATFORM, -platform) stands, and without an X server
// the window stays native.

#include <QByteArray>
#include <QString>

namespace platform {

struct SessionEnvironment {
    QByteArray qpaPlatform; // QT_QPA_PLATFORM
    QByteArray currentDesktop; // XDG_CURRENT_DESKTOP, a colon-separated list
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray display; // DISPLAY
    bool platformArgument = false;

    static SessionEnvironment current(int argc, char** argv);
};

// The QT_QPA_PLATFORM to set before the application object, or empty to leave Qt's own choice.
QByteArray preferredWindowSystem(const SessionEnvironment& session);

// Sets QT_QPA_PLATFORM from the session the program starts in.
void chooseWindowSystem(int argc, char** argv);

// Whether the window manager keeps a resizable window without a maximize box from being maximized.
// X11's window managers read that from the window's Motif hints, all but KWin, which offers
// maximize to every resizable window; Wayland has no such request at all.
bool windowManagerWithholdsMaximize(const QString& platformName, const QByteArray& currentDesktop);
bool windowManagerWithholdsMaximize();

} // namespace platform
