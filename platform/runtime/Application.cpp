#include "platform/runtime/Application.h"

#include "platform/pictures/DecoderWarmUp.h"
#include "platform/runtime/ArabicConventions.h"
#include "platform/runtime/DisplayGuard.h"
#include "platform/runtime/FirstPaint.h"
#include "platform/runtime/SessionBusProbe.h"
#include "platform/runtime/UnhandledErrors.h"
#include "platform/runtime/WindowSystem.h"
#include "platform/sound/SndPlaySound.h"
#include "platform/text/FontConfiguration.h"

#include <QKeyEvent>
#include <QWidget>
#include <memory>

namespace platform {
namespace {

// A working bus answers within milliseconds; a loaded machine gets generous room, and the window
// still comes within a few seconds of a bus that never answers.
constexpr std::chrono::milliseconds kSessionBusPatience{2000};

std::unique_ptr<DisplayGuard> s_displayGuard;

// Runs before Qt opens the display: the font configuration is set up before Qt's first text,
// which the application object's construction may already ask for; the session bus is probed
// while the fonts load and settled before the application object, whose construction already
// asks the bus for the desktop's settings on newer Qt (6.8); the window system is chosen; and the
// display is watched.
int& beforeQt(int& argc, char** argv)
{
    chooseWindowSystem(argc, argv);
    SessionBusProbe sessionBus(kSessionBusPatience);
    setUpFontConfiguration();
    holdBackSilentSessionBus(sessionBus);
    s_displayGuard = std::make_unique<DisplayGuard>();
    return argc;
}

} // namespace

// The X server repeats a held key as a release and a press at one and the same instant. Qt marks
// the pair as a repeat only when both have arrived by the time it reads the release, which a busy
// machine does not promise; a press that follows its key's release at the same instant is a
// repeat all the same. It runs no shortcut (the override is taken) and reaches no widget, so a
// held letter, Space or Return is one press.
bool Application::isUnmarkedRepeat(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat() || key->nativeScanCode() == 0)
        return false;
    if (type == QEvent::KeyRelease) {
        m_releasedKey = key->nativeScanCode();
        m_releasedAt = key->timestamp();
        return false;
    }
    return key->nativeScanCode() == m_releasedKey && key->timestamp() == m_releasedAt;
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

Application::Application(int& argc, char** argv, Names names)
    : QApplication(beforeQt(argc, argv), argv)
    , m_shownName(std::move(names.shown))
{
    s_displayGuard.reset();
    setApplicationName(names.latin);
    setApplicationVersion(names.version);
    setDesktopFileName(names.desktopFileName);
    installArabicConventions();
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
    if (isUnmarkedRepeat(event)) {
        event->accept();
        return true;
    }
    bool result = false;
    runHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
