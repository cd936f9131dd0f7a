#pragma once

// The application object and the platform's start-up order. Besides Qt's own duties it is the last
// guard of the unhandled-error handling: an error that escapes an event handler not run through
// runHandler is reported here instead of leaving the event loop. It comes after the steps that
// must precede it (BeforeQt), and it lets no unmarked repeat of a held key through (HeldKeys).

#include "platform/process/BeforeQt.h"
#include "platform/runtime/HeldKeys.h"

#include <QApplication>
#include <QString>

namespace platform {

class Application : public QApplication {
    Q_OBJECT
public:
    struct Names {
        // X takes the window class from the application name when the first window is made, and
        // wants it in ASCII: this name stands until the main window is shown.
        QString latin;
        // The name the program's messages show, from the main window's showing on.
        QString shown;
        QString version;
        // A desktop matches the windows and the tray icon to the menu entry by this name and the class.
        QString desktopFileName;
    };

    // After `beforeQt`, and before the names and the Arabic conventions; says on stderr when Qt's
    // Arabic translations are missing.
    Application(BeforeQt& beforeQt, int& argc, char** argv, Names names);

    // Call with the main window before it is shown. Every window and message box wears its icon;
    // its showing brings the shown name. The first screen needs neither the sound libraries nor the
    // picture decoder, and a program left alone needs neither at all: both are readied once the
    // window has painted and the user has first reached for the program (moved the pointer,
    // pressed a button or a key, turned the wheel, touched the screen), whichever comes later. The
    // pointer's way to a key readies them before its press.
    void setMainWindow(QWidget& window);

    // Qt's event loop, once the font configuration that BeforeQt started is in use: nothing draws
    // or measures text before the loop runs.
    static int exec();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void readyForLessonsWhenDue();

    HeldKeys m_heldKeys;
    QString m_shownName;
    bool m_painted = false;
    bool m_userReached = false;
};

} // namespace platform
