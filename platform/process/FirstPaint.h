#pragma once

// Runs work once a window has painted for the first time, from the event loop right after that
// paint: what the first screen does not draw waits until the screen is there.

#include <QEvent>

#include <functional>

class QWidget;

namespace platform {

void afterFirstPaint(QWidget& window, std::function<void()> work);

// Runs work at once when the window is on the screen already, and otherwise as afterFirstPaint does.
void onceOnScreen(QWidget& window, std::function<void()> work);

// Runs work inside the delivery of the first event of that type to the window, before the
// window's own handling of it.
void onFirstEvent(QWidget& window, QEvent::Type type, std::function<void()> work);

} // namespace platform
