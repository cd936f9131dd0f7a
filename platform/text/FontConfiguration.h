#pragma once

// Sets up the system's font configuration before Qt asks for it, without the pass fontconfig makes
// over its template directory (every file of conf.avail parsed only to record its description for
// configuration tools, none of them applied). The configuration that results is the one fontconfig
// would build by itself: the same files, the user's included, the same fonts; text is drawn the
// same, byte for byte. When the configuration cannot be read everything is left to fontconfig's
// own start.
//
// Building it takes some ten milliseconds, which the start spends otherwise opening the display
// and making the window: so it is built on a thread of its own from before the application object,
// and made current on the main thread before the first text. Qt asks fontconfig for nothing before
// the first text is drawn or measured, in a paint at the earliest.
namespace platform {

// Starts building the configuration on a thread of its own. Call it once, before the application
// object.
void prepareFontConfiguration();

// Waits for the configuration prepareFontConfiguration() started and makes it fontconfig's current
// one. Call it on the main thread before anything can draw or measure text: before the event loop
// runs and before a message box. Later calls do nothing.
void useFontConfiguration();

// Both at once.
void setUpFontConfiguration();

} // namespace platform
