#pragma once

// One logging category per room, named tarbalun.<room>. What the rooms trace for whoever looks
// into a running program (which display, the bus's answer, each sound's stream, each picture's
// decode, the tray's registration) is off by default and turned on by Qt's usual rules:
//     QT_LOGGING_RULES='tarbalun.*.debug=true' tarbalun
// The lines the program always prints for whoever looks after the computer ("tarbalun: …" on
// stderr) are not diagnostics and go out whatever the rules say.

#include <QLoggingCategory>

namespace platform::log {

#define TARBALUN_ROOM_CATEGORY(room)                                             \
    inline const QLoggingCategory& room()                                        \
    {                                                                            \
        static const QLoggingCategory category("tarbalun." #room, QtWarningMsg); \
        return category;                                                         \
    }

TARBALUN_ROOM_CATEGORY(text)
TARBALUN_ROOM_CATEGORY(process)
TARBALUN_ROOM_CATEGORY(runtime)
TARBALUN_ROOM_CATEGORY(sound)
TARBALUN_ROOM_CATEGORY(pictures)
TARBALUN_ROOM_CATEGORY(forms)
TARBALUN_ROOM_CATEGORY(shell)

#undef TARBALUN_ROOM_CATEGORY

} // namespace platform::log
