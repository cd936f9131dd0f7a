#pragma once

// The steps of the start that come before Qt's application object, in their order. The window
// system is chosen from the arguments and the session. The session bus is probed while the font
// configuration is set up, which must precede Qt's first text (the application object's
// construction may already ask for one), and is set aside if it does not answer: on newer Qt (6.8)
// the application object asks the bus for the desktop's settings, without a time-out. Last, a
// guard stands by while Qt opens the display, until displayOpened().

#include "platform/process/DisplayGuard.h"

#include <memory>

namespace platform {

class BeforeQt {
public:
    BeforeQt(int& argc, char** argv);
    ~BeforeQt();
    BeforeQt(const BeforeQt&) = delete;
    BeforeQt& operator=(const BeforeQt&) = delete;

    // The application object stands, so the display is open: the guard steps down.
    void displayOpened();

private:
    std::unique_ptr<DisplayGuard> m_displayGuard;
};

} // namespace platform
