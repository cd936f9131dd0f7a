#include "platform/process/BeforeQt.h"

#include "platform/process/SessionBusProbe.h"
#include "platform/process/WindowSystem.h"
#include "platform/text/FontConfiguration.h"

#include <chrono>

namespace platform {
namespace {

// A working bus answers within milliseconds; a loaded machine gets generous room, and the window
// still comes within a few seconds of a bus that never answers.
constexpr std::chrono::milliseconds kSessionBusPatience{2000};

} // namespace

BeforeQt::BeforeQt(int& argc, char** argv)
{
    chooseWindowSystem(argc, argv);
    SessionBusProbe sessionBus(kSessionBusPatience);
    holdBackSilentSessionBus(sessionBus);
    // After the last change to the environment, which the configuration reads from its thread.
    prepareFontConfiguration();
    m_displayGuard = std::make_unique<DisplayGuard>();
}

BeforeQt::~BeforeQt() = default;

void BeforeQt::displayOpened()
{
    m_displayGuard.reset();
}

} // namespace platform
