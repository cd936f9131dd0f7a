#include "platform/runtime/Application.h"

#include "platform/runtime/DisplayGuard.h"
#include "platform/runtime/SessionBusProbe.h"
#include "platform/runtime/UnhandledErrors.h"

#include <memory>

namespace platform {
namespace {

// A working bus answers within milliseconds; a loaded machine gets generous room, and the window
// still comes within a few seconds of a bus that never answers.
constexpr std::chrono::milliseconds kSessionBusPatience{2000};

std::unique_ptr<SessionBusProbe> s_sessionBus;
std::unique_ptr<DisplayGuard> s_displayGuard;

// Runs before Qt opens the display: the bus is probed while Qt starts up, and the display is
// watched.
int& beforeQt(int& argc)
{
    s_sessionBus = std::make_unique<SessionBusProbe>(kSessionBusPatience);
    s_displayGuard = std::make_unique<DisplayGuard>();
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(beforeQt(argc), argv)
{
    s_displayGuard.reset();
    // Before any widget: Qt's accessibility calls the bus with the first one.
    holdBackSilentSessionBus(*s_sessionBus);
    s_sessionBus.reset();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    runHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
