#pragma once

// The C library's character type, which Xlib reads when it converts a text for the window system
// (X11's old WM_NAME, which older task bars, window lists and `xdotool search --name` read). Qt
// hands every such text over as UTF-8, so a locale of another character set (LANG=C, LANG unset,
// a locale that is not generated) turns the Arabic titles into Latin-1 mojibake there. Only the
// character type changes: numbers, dates and messages keep the user's locale.

namespace platform {

// Makes the character type UTF-8 (C.UTF-8) unless the locale's already is. Returns whether it had
// to. Call after the application object, which reads the locale from the environment.
bool useUtf8CharacterType();

} // namespace platform
