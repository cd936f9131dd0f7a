#include "platform/text/FontConfiguration.h"

#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <locale.h>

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

// The configuration with its fonts, or none where fontconfig is better left to start by itself.
FcConfig* buildConfiguration()
{
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    // A null file is fontconfig's own default: FONTCONFIG_FILE, or fonts.conf with what it includes.
    // Without a cache directory fontconfig adds one of its own; that case is left to it.
    if (!FcConfigParseAndLoad(config, nullptr, FcTrue) || !hasCacheDirectory(config) || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// Set and taken on the main thread only.
std::future<FcConfig*>& pendingConfiguration()
{
    static std::future<FcConfig*> pending;
    return pending;
}

} // namespace

void prepareFontConfiguration()
{
    pendingConfiguration() = std::async(std::launch::async, [] {
        nameThisThread("tarbalun-fonts");
        // The application object sets the user's locale meanwhile. The files are read in the C
        // locale, which fontconfig's number parsing reads as it does every locale's, so that a
        // number is never read halfway through the change.
        const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (plain)
            uselocale(plain);
        FcConfig* config = buildConfiguration();
        if (plain) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(plain);
        }
        return config;
    });
}

void useFontConfiguration()
{
    std::future<FcConfig*>& pending = pendingConfiguration();
    if (!pending.valid())
        return;
    FcConfig* config = pending.get();
    if (!config || !FcConfigSetCurrent(config)) {
        qCDebug(log::text) << "fonts: left to fontconfig's own set-up";
        if (config)
            FcConfigDestroy(config);
        return;
    }
    qCDebug(log::text) << "fonts: configured before the first text";
    // The current configuration holds its own reference now.
    FcConfigDestroy(config);
}

void setUpFontConfiguration()
{
    prepareFontConfiguration();
    useFontConfiguration();
}

} // namespace platform
