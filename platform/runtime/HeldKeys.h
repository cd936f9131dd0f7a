#pragma once

// A held key is one press. The X server repeats a held key as a release and a press at one and the
// same instant. Qt marks the pair as a repeat only when both have arrived by the time it reads the
// release, which a busy machine does not promise; a press that follows its key's release at the
// same instant is a repeat all the same. The application drops such a press before any shortcut or
// widget sees it, so a held letter, Space or Return is one press.

#include <QtGlobal>

class QEvent;

namespace platform {

class HeldKeys {
public:
    // Whether `event` is a press (or its shortcut override) that repeats a held key without Qt's
    // mark; every key event passes through here, in order.
    bool isUnmarkedRepeat(const QEvent* event);

private:
    quint32 m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};

} // namespace platform
