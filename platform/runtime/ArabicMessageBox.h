#pragma once

// Message boxes for Arabic text: right to left, plain text, and wide enough for their title and
// for the detail's longest line.

#include <QString>

class QMessageBox;

namespace platform {

// Readies a message box for Arabic text: right to left, plain text, at least as wide as a window
// manager needs to show the whole title above it, and wide enough that no line of the detail
// (the informative text) wraps, up to the screen's width. Call it once the texts are set.
void prepareArabicMessageBox(QMessageBox& box);

// The width, in pixels, that prepareArabicMessageBox gives a box for its title.
int widthForTitle(const QString& title);

} // namespace platform
