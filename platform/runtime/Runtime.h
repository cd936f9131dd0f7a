#pragma once

// What the program asks of its runtime beyond windows and controls: a modal message box and
// ending the program at once. Tests replace both. The application directory has its own file
// (ApplicationDirectory.h).

#include <QString>
#include <functional>

namespace platform {

enum MsgBoxStyle : int { vbOKOnly = 0 };
// Shows a modal message box and waits until the user closes it.
using MessageBoxFunction = std::function<void(const QString& prompt, MsgBoxStyle buttons, const QString& title)>;
void MsgBox(const QString& prompt, MsgBoxStyle buttons, const QString& title);
MessageBoxFunction replaceMessageBox(MessageBoxFunction function);

// Ends the process at once with status 0: no window is closed or told, nothing is unloaded.
using EndFunction = std::function<void()>;
void End();
EndFunction replaceEnd(EndFunction function);

} // namespace platform
