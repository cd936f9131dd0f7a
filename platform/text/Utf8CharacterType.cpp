#include "platform/text/Utf8CharacterType.h"

#include "platform/Diagnostics.h"

#include <clocale>
#include <langinfo.h>
#include <strings.h>

namespace platform {

bool useUtf8CharacterType()
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0))
        return false;
    // C.UTF-8 is built into the C library (glibc 2.35 and later), so it is there on every
    // installation, generated locales or not.
    const bool changed = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    qCDebug(log::text) << "character type" << codeset << (changed ? "replaced by C.UTF-8" : "kept: no C.UTF-8");
    return changed;
}

} // namespace platform
