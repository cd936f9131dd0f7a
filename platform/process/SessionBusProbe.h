#pragma once

// Finds out, on a thread of its own and within a bounded time, whether the desktop session's
// message bus answers at all. Qt's accessibility and tray icon call that bus synchronously from
// the window's first construction, and Qt 6.8 asks it for the desktop's settings while the
// application object is made, without a time limit: a bus that is alive but stopped (a hung
// daemon) would keep the window from ever appearing. The probe only opens the bus's socket and asks
// to authenticate, which a working bus answers at once; it does not register anything there.

#include <chrono>
#include <future>

namespace platform {

class SessionBusProbe {
public:
    // Starts probing the bus the environment names; a bus that the probe cannot reach on its own
    // (none named, a transport other than a local socket) counts as answering, as before.
    explicit SessionBusProbe(std::chrono::milliseconds patience);

    // Waits until the bus has answered, or until the patience given at the start has run out.
    bool answered();

private:
    std::future<bool> m_answer;
    std::chrono::steady_clock::time_point m_deadline;
};

// Called before the application object exists: when the bus does not answer in time, points this
// process at no bus at all, so that Qt's calls to it fail at once instead of hanging, and says so
// on stderr.
void holdBackSilentSessionBus(SessionBusProbe& probe);

} // namespace platform
