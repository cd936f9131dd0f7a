#include "platform/runtime/Runtime.h"

#include "platform/Replaceable.h"
#include "platform/runtime/ArabicMessageBox.h"
#include "platform/text/BidiIsolates.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TARBALUN_LEAK_CHECKED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif
#if !defined(TARBALUN_LEAK_CHECKED) && defined(__SANITIZE_ADDRESS__)
#define TARBALUN_LEAK_CHECKED 1
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {
namespace {

void showMessageBox(const QString& prompt, MsgBoxStyle, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, isolateLeftToRight(prompt), QMessageBox::Ok,
                    QApplication::activeWindow());
    prepareArabicMessageBox(box);
    box.exec();
}

void endProcess()
{
    std::fflush(nullptr);
#ifdef TARBALUN_LEAK_CHECKED
    // Ending at once skips the leak check that a sanitized build runs at exit: it runs here, so
    // that the program's usual way out is checked too.
    __lsan_do_leak_check();
#endif
    std::_Exit(EXIT_SUCCESS);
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
