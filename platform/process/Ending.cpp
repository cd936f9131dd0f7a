#include "platform/process/Ending.h"

#include "platform/sound/SndPlaySound.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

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

QtMessageHandler s_previous = nullptr;
std::thread::id s_guiThread;

// Qt's words, on X11 and on Wayland, just before it ends the process itself: through exit() on
// X11, which runs every static destructor while the windows and threads still stand.
constexpr const char* kLostDisplay[] = {"The X11 connection broke", "The Wayland connection broke"};

bool saysDisplayLost(const QString& text)
{
    for (const char* words : kLostDisplay)
        if (text.startsWith(QLatin1String(words)))
            return true;
    return false;
}

void say(const char* line, const QByteArray& detail)
{
    std::fprintf(stderr, "tarbalun: %s%s%s%s\n", line, detail.isEmpty() ? "" : " (", detail.constData(),
                 detail.isEmpty() ? "" : ")");
    std::fflush(stderr);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && saysDisplayLost(text)) {
        say("انقطع اتصال البرنامج بخادم العرض (انتهت جلسة سطح المكتب أو أُغلق البرنامج قسرًا)، فانتهى البرنامج",
            text.trimmed().toUtf8());
        endProcessNow(EXIT_FAILURE);
    }
    if (s_previous)
        s_previous(type, context, text);
}

[[noreturn]] void terminated()
{
    QByteArray detail;
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            detail = exception.what();
        } catch (...) {
        }
    }
    say("توقّف البرنامج لخطأ داخلي لم يُعالَج", detail);
    endProcessNow(EXIT_FAILURE);
}

} // namespace

void endProcessNow(int status)
{
    // The sound is stopped from the application's thread alone, which owns the player; the server
    // cuts whatever else plays as the process goes.
    if (std::this_thread::get_id() == s_guiThread)
        sndPlaySoundA(nullptr, 0);
    std::fflush(nullptr);
#ifdef TARBALUN_LEAK_CHECKED
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

void guardProcessEnds()
{
    s_guiThread = std::this_thread::get_id();
    s_previous = qInstallMessageHandler(handleMessage);
    std::set_terminate(terminated);
}

} // namespace platform
