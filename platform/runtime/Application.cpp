#include "platform/runtime/Application.h"

#include "platform/Diagnostics.h"
#include "platform/pictures/DecoderWarmUp.h"
#include "platform/process/Ending.h"
#include "platform/process/FirstPaint.h"
#include "platform/runtime/ArabicConventions.h"
#include "platform/runtime/UnhandledErrors.h"
#include "platform/sound/SndPlaySound.h"
#include "platform/text/FontConfiguration.h"
#include "platform/text/Utf8CharacterType.h"

#include <QWidget>
#include <cstdio>

namespace platform {
namespace {

// The events only a person at the machine brings about; the pointer entering a window that opened
// under it is not one of them.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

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
    afterFirstPaint(window, [this] {
        m_painted = true;
        readyForLessonsWhenDue();
    });
}

int Application::exec()
{
    useFontConfiguration();
    return QApplication::exec();
}

// Each of the two flags is set once, so the second of them to be set runs this through.
void Application::readyForLessonsWhenDue()
{
    if (!m_painted || !m_userReached)
        return;
    // The sound first: it loads and connects on a thread of its own while the decoder warms up here.
    winmm::prepareOutput();
    warmUpPictureDecoding();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Input arrives on this thread alone, so the flag is never read from another.
    if (isUserInput(event->type()) && !m_userReached) {
        m_userReached = true;
        readyForLessonsWhenDue();
    }
    if (m_heldKeys.isUnmarkedRepeat(event)) {
        event->accept();
        return true;
    }
    bool result = false;
    runHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
