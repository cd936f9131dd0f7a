/*
 * Looks up the six sf_ functions the sound reader calls, once per process, and returns the table
 * only when all were found.
 */
#include "platform/sound/SndfileLibrary.h"

#include "platform/sound/SystemLibrary.h"

namespace platform {

const SndfileLibrary* sndfileLibrary()
{
    // A function-local static is initialised once even with concurrent first callers, so a failed
    // load stays null for the rest of the run.
    static const SndfileLibrary* const loaded = []() -> const SndfileLibrary* {
        static const SystemLibrary library(kSndfileSoname);
        static SndfileLibrary functions;
        // clang-format off
        const bool complete = library.find(functions.open_virtual, "sf_open_virtual") & library.find(functions.close, "sf_close")
                              & library.find(functions.readf_float, "sf_readf_float")
                              & library.find(functions.readf_short, "sf_readf_short")
                              & library.find(functions.error, "sf_error") & library.find(functions.strerror, "sf_strerror");
        // clang-format on
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

} // namespace platform
