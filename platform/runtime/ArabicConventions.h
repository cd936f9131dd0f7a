#pragma once

// What an Arabic desktop expects of a program, beyond its own texts: Qt's standard texts (button
// captions, dialogs) in Arabic and right-to-left layout wherever Qt lays things out. Message boxes
// (ArabicMessageBox.h) and left-to-right runs in Arabic text (text/BidiIsolates.h) have their own
// files. It does not touch the places and sizes the program gives its controls.

namespace platform {

// Loads Qt's Arabic translations (Debian's qt6-translations-l10n) and turns the application right
// to left. Returns false when the translations are not installed: Qt's texts then stay English.
bool installArabicConventions();

} // namespace platform
