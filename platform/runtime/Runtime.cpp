/*
 * MsgBox and End call through function-local Replaceable slots, built on first use, whose defaults
 * show an Arabic message box and end the process with EXIT_SUCCESS. The replace functions install
 * another function and return the one they displace.
 */
#include "platform/runtime/Runtime.h"

#include "platform/Replaceable.h"
#include "platform/process/Ending.h"
#include "platform/runtime/ArabicMessageBox.h"
#include "platform/text/BidiIsolates.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

namespace platform {
namespace {

void showMessageBox(const QString& prompt, MsgBoxStyle, const QString& title)
{
    // The style argument is not read: every box has only an OK button and is parented to whichever
    // window is active.
    QMessageBox box(QMessageBox::NoIcon, title, isolateLeftToRight(prompt), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Prepared after its texts are set, as prepareArabicMessageBox requires.
    prepareArabicMessageBox(box);
    box.exec();
}

void endProcess()
{
    endProcessNow(EXIT_SUCCESS);
}

Replaceable<MessageBoxFunction>& messageBox()
{
    static Replaceable<MessageBoxFunction> function(showMessageBox);
    return function;
}

Replaceable<EndFunction>& endFunction()
{
    static Replaceable<EndFunction> function(endProcess);
    return function;
}

} // namespace

void MsgBox(const QString& prompt, MsgBoxStyle buttons, const QString& title)
{
    messageBox()(prompt, buttons, title);
}

MessageBoxFunction replaceMessageBox(MessageBoxFunction function)
{
    return messageBox().replace(std::move(function));
}

void End()
{
    endFunction()();
}

EndFunction replaceEnd(EndFunction function)
{
    return endFunction().replace(std::move(function));
}

} // namespace platform
