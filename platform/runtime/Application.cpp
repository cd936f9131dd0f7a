#include "platform/runtime/Application.h"

#include "platform/pictures/DecoderWarmUp.h"
#include "platform/runtime/ArabicConventions.h"
#include "platform/runtime/FirstPaint.h"
#include "platform/runtime/UnhandledErrors.h"
#include "platform/sound/SndPlaySound.h"
#include "platform/text/FontConfiguration.h"

#include <QWidget>

namespace platform {
namespace {

// The font configuration is set up before Qt's first text, which the application object's
// construction may already ask for.
int& afterFontSetUp(int& argc)
{
    setUpFontConfiguration();
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

Application::Application(int& argc, char** argv, Names names)
    : QApplication(afterFontSetUp(argc), argv)
    , m_shownName(std::move(names.shown))
{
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
    bool result = false;
    runHandler([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform
