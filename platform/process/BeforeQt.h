#pragma once

// The steps of the start that come before Qt's application object, in their order. The window
// system is chosen from the arguments and the session. The session bus is probed, and set aside if
// it does not answer: on newer Qt (6.8) the application object asks the bus for the desktop's
// settings, without a time-out. The font configuration starts building on a thread of its own,
// while Qt opens the display and the window is made; Application::exec() puts it in use before the
// first text. Last, a guard stands by while Qt opens the display, until displayOpened().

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
