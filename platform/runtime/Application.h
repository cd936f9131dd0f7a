#pragma once

// The application object. Besides Qt's own duties it is the last guard of the unhandled-error
// handling: an error that escapes an event handler not run through runHandler is reported here
// instead of leaving the event loop. It also keeps the surroundings from stopping the start: a
// missing display ends the program with a word in Arabic (DisplayGuard), and a session bus that
// does not answer is left out before any window calls it (SessionBusProbe). And a held key is one
// press, even where Qt takes the keyboard's repeats for new presses.

#include <QApplication>

namespace platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    bool isUnmarkedRepeat(QEvent* event);

    quint32 m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};

} // namespace platform
