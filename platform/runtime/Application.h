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
    // its showing brings the shown name; the first screen needs neither the sound libraries nor the
    // picture decoder, so both are readied once it has painted, and the first press finds them ready.
    void setMainWindow(QWidget& window);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    HeldKeys m_heldKeys;
    QString m_shownName;
};

} // namespace platform
