#pragma once

// Stands by while Qt opens the display. Without a display to open (none named, a wrong one, a
// Wayland socket with nothing behind it) Qt ends the process with an abort and English advice to
// reinstall, which is wrong: instead the user reads one Arabic line on stderr saying what is missing
// and what to do, and the program ends with status 1, without a core. Qt's own warnings from the
// attempt are held back while the guard stands, and given out as usual if the display opens.

#include <QtGlobal>

namespace platform {

class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    QtMessageHandler m_previous;
};

} // namespace platform
