#pragma once

// How the process ends when it must end at once. Nothing of the program runs on the way out: no
// window is told, and no exit handler or static destructor runs, so that no object is torn down
// under a window, a modal box or a sound thread that still uses it. The window system's end (its
// server gone, or the program's connection to it dropped, as xkill and a desktop's "force quit"
// do), and an error that nothing catches, end the process this way with one Arabic line on stderr
// for whoever looks after the computer, and status 1.

namespace platform {

// Stops the sound, flushes stdio and ends the process with `status`. A sanitized build runs its
// leak check first, which the usual exit would have run.
[[noreturn]] void endProcessNow(int status);

// Stands guard over the ends from here on: Qt's word that the window system's connection is lost
// (on which Qt itself would exit through the static destructors) and std::terminate. Call once the
// display is open.
void guardProcessEnds();

} // namespace platform
