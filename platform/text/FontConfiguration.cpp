#include "platform/text/FontConfiguration.h"

#include "platform/Diagnostics.h"

#include <fontconfig/fontconfig.h>

namespace platform {
namespace {

bool hasCacheDirectory(FcConfig* config)
{
    FcStrList* directories = FcConfigGetCacheDirs(config);
    const bool any = directories && FcStrListNext(directories);
    if (directories)
        FcStrListDone(directories);
    return any;
}

} // namespace

void setUpFontConfiguration()
{
    FcConfig* config = FcConfigCreate();
    if (!config)
        return;
    // A null file is fontconfig's own default: FONTCONFIG_FILE, or fonts.conf with what it includes.
    // Without a cache directory fontconfig adds one of its own; that case is left to it.
    if (!FcConfigParseAndLoad(config, nullptr, FcTrue) || !hasCacheDirectory(config) || !FcConfigBuildFonts(config)
        || !FcConfigSetCurrent(config)) {
        qCDebug(log::text) << "fonts: left to fontconfig's own set-up";
        FcConfigDestroy(config);
        return;
    }
    qCDebug(log::text) << "fonts: configured before the first text";
    // The current configuration holds its own reference now.
    FcConfigDestroy(config);
}

} // namespace platform
