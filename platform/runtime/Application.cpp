#include "platform/runtime/Application.h"

#include "platform/Diagnostics.h"
#include "platform/pictures/DecoderWarmUp.h"
#include "platform/process/Ending.h"
#include "platform/process/FirstPaint.h"
#include "platform/runtime/ArabicConventions.h"
#include "platform/runtime/UnhandledErrors.h"
#include "platform/sound/SndPlaySound.h"
#include "platform/text/Utf8CharacterType.h"

#include <QWidget>
#include <cstdio>

namespace platform {

Application::Application(BeforeQt& beforeQt, int& argc, char** argv, Names names)
    : QApplication(argc, argv)
    , m_shownName(std::move(names.shown))
{
    beforeQt.displayOpened();
    guardProcessEnds();
    // Before the first window's title reaches the window system.
    useUtf8CharacterType();
    setApplicationName(names.latin);
    setApplicationVersion(names.version);
    setDesktopFileName(names.desktopFileName);
    const bool translated = installArabicConventions();
    qCDebug(log::runtime) << "Qt's Arabic translations" << (translated ? "loaded" : "missing");
    if (!translated) {
        std::fputs("tarbalun: ترجمات Qt العربية غير مثبّتة (الحزمة qt6-translations-l10n)، فتبقى نصوص Qt "
                   "القليلة بالإنجليزية\n",
                   stderr);
        std::fflush(stderr);
    }
}

void Application::setMainWindow(QWidget& window)
{
    setWindowIcon(window.windowIcon());
    // By the showing, the window's native window exists, and with it the X window class.
    if (!m_shownName.isEmpty())
        onFirstEvent(window, QEvent::Show, [name = m_shownName] { QApplication::setApplicationName(name); });
    afterFirstPaint(window, [] {
        winmm::prepareOutput();
        warmUpPictureDecoding();
    });
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (m_heldKeys.isUnmarkedRepeat(event)) {
        event->accept();
        return true;
    }
    bool result = false;
    runHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
