/*
 * Remembers the scan code and timestamp of the last unmarked release, and flags a press or
 * shortcut override whose scan code and timestamp both match it.
 */
#include "platform/runtime/HeldKeys.h"

#include <QKeyEvent>

namespace platform {

bool HeldKeys::isUnmarkedRepeat(const QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Skipping scan code 0 keeps a press from matching the initial state, in which no release has
    // been seen.
    if (key->isAutoRepeat() || key->nativeScanCode() == 0)
        return false;
    if (type == QEvent::KeyRelease) {
        m_releasedKey = key->nativeScanCode();
        m_releasedAt = key->timestamp();
        return false;
    }
    return key->nativeScanCode() == m_releasedKey && key->timestamp() == m_releasedAt;
}

} // namespace platform
