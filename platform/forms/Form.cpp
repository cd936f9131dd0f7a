#include "platform/forms/Form.h"

#include "platform/forms/Twips.h"
#include "platform/runtime/UnhandledErrors.h"
#include "platform/process/WindowSystem.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

namespace platform {

Form::Form(Border border, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_maximizable(border.maximizeBox)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (border.maximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

void Form::setClientSizeTwips(int width, int height)
{
    resize(twipsToPixels(width), twipsToPixels(height));
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // A button ignores Return and Enter unless it is a dialog's default, so the key comes up here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Form::changeEvent(QEvent* event)
{
    // The hint that withholds maximizing binds no window manager, and Wayland has none at all: the
    // window hands the state back once it has it. The call waits for the event's end, so that the
    // platform has finished the change it reports.
    if (event->type() == QEvent::WindowStateChange && !m_maximizable && (windowState() & Qt::WindowMaximized))
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); }, Qt::QueuedConnection);
    QWidget::changeEvent(event);
}

void Form::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    runHandler([this] { Form_Load(); });
}

void Form::Show()
{
    const bool first = !m_loaded;
    load();
    if (first) {
        // Where the window manager cannot be told that a resizable window may not be maximized,
        // such a window keeps the size it was given: a window of fixed size is one that no window
        // manager or compositor maximizes, and whose title bar offers no maximize.
        if (!m_maximizable && !windowManagerWithholdsMaximize())
            setFixedSize(size());
        centerOnScreen();
    }
    show();
    raise();
    activateWindow();
}

void Form::centerOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

} // namespace platform
