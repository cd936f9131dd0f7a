/*
 * Resolves each pa_ function listed in TARBALUN_PULSE_FUNCTIONS from libpulse.so.0 once, returning
 * the table only when the library and all functions were found.
 */
#include "platform/sound/PulseLibrary.h"

#include "platform/sound/SystemLibrary.h"

namespace platform {

const PulseLibrary* pulseLibrary()
{
    static const PulseLibrary* const loaded = []() -> const PulseLibrary* {
        static const SystemLibrary library("libpulse.so.0");
        static PulseLibrary functions;
        bool complete = library.loaded();
// find comes before the &&, so every later name is still looked up after one fails.
#define TARBALUN_PULSE_FIND(name) complete = library.find(functions.name, "pa_" #name) && complete;
        TARBALUN_PULSE_FUNCTIONS(TARBALUN_PULSE_FIND)
#undef TARBALUN_PULSE_FIND
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

} // namespace platform
