#include "platform/forms/Form.h"

#include "platform/Diagnostics.h"
#include "platform/forms/Twips.h"
#include "platform/process/WindowSystem.h"
#include "platform/runtime/UnhandledErrors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace platform {
namespace {

// Until the window manager has framed a window its frame is guessed: a title bar and thin borders,
// as the common desktops draw them, erring large. The real frame then settles the size and place.
constexpr QMargins kFrameGuess{4, 32, 4, 4};
// How long after its first showing a window still follows the frame the window manager reports.
constexpr int kSettleMilliseconds = 3000;
// Below this the letters would be too small to read; a screen that small shows part of the window.
constexpr qreal kSmallestScale = 0.25;

QMargins framed(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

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
    m_clientTwips = QSize(width, height);
    resize(scaledTwipsToPixels(width, m_scale), scaledTwipsToPixels(height, m_scale));
}

void Form::place(QWidget* control, const TwipsBox& box)
{
    m_placed.push_back({control, box});
    control->setGeometry(twipsRect(box, m_scale));
}

void Form::layoutScaled(qreal) {}

QMargins Form::windowFrame() const
{
    const QMargins real = framed(*this);
    if (!real.isNull() || isVisible())
        return real;
    // Another window of the program already framed shows what this one will get.
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !framed(*window).isNull())
            return framed(*window);
    return kFrameGuess;
}

qreal Form::fittingScale(const QMargins& frame) const
{
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn || m_clientTwips.isEmpty())
        return 1.0;
    const QRect area = shownOn->availableGeometry();
    // The pixel a rounding may add is kept free.
    const qreal across = (area.width() - frame.left() - frame.right() - 1) / qreal(twipsToPixels(m_clientTwips.width()));
    const qreal down = (area.height() - frame.top() - frame.bottom() - 1) / qreal(twipsToPixels(m_clientTwips.height()));
    return std::clamp(std::min({1.0, across, down}), kSmallestScale, 1.0);
}

void Form::applyScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    // Type faces set on the form or a control scale with it; the rest inherit theirs.
    const auto scaleFont = [this, scale](QWidget* widget) {
        if (!m_designFonts.contains(widget)) {
            if (!widget->testAttribute(Qt::WA_SetFont))
                return;
            m_designFonts.insert(widget, widget->font());
        }
        QFont font = m_designFonts.value(widget);
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
        widget->setFont(font);
    };
    scaleFont(this);
    const QSize client = layoutSize();
    if (m_fixedSize)
        setFixedSize(client);
    else
        resize(client);
    for (const Placed& placed : m_placed) {
        if (!placed.control)
            continue;
        scaleFont(placed.control);
        placed.control->setGeometry(twipsRect(placed.box, scale));
    }
    layoutScaled(scale);
}

void Form::centerInWorkArea(const QMargins& frame)
{
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn)
        return;
    const QRect area = shownOn->availableGeometry();
    const QSize outer = size().grownBy(frame);
    // A window's position is its frame's; a window larger than the area keeps its title bar in it.
    move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
         area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

void Form::fitInWorkArea(const QMargins& frame)
{
    applyScale(fittingScale(frame));
    centerInWorkArea(frame);
}

void Form::settle()
{
    m_settledFrame = windowFrame();
    fitInWorkArea(*m_settledFrame);
    qCDebug(log::forms) << objectName() << "settled on the frame" << *m_settledFrame << "at layout scale" << m_scale;
}

QSize Form::layoutSize() const
{
    return {scaledTwipsToPixels(m_clientTwips.width(), m_scale), scaledTwipsToPixels(m_clientTwips.height(), m_scale)};
}

bool Form::settling() const
{
    constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
    if (m_settling.hasExpired() || !isVisible() || (windowState() & kNotNormal))
        return false;
    // The window manager may maximize the window before Qt learns of the state: a window grown
    // past its layout to fill the work area is one the window manager sized. A window the window
    // manager holds to a least size of its own still settles.
    const QScreen* shownOn = screen();
    if (!shownOn)
        return true;
    const QSize layout = layoutSize();
    const QSize area = shownOn->availableGeometry().size();
    const QSize outer = frameGeometry().size();
    const bool grown = width() > layout.width() && height() > layout.height();
    const bool filling = outer.width() >= area.width() - 2 && outer.height() >= area.height() - 2;
    return !(grown && filling);
}

bool Form::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The window manager frames a window after it is mapped, and may change the frame later
    // (its title bar's font, a theme): the window settles on each frame it reports for a while.
    const bool framing = event->type() == QEvent::Paint || event->type() == QEvent::Move;
    if (framing && settling() && windowFrame() != m_settledFrame)
        QTimer::singleShot(0, this, [this] {
            if (settling())
                settle();
        });
    return handled;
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
        if (!m_maximizable && !windowManagerWithholdsMaximize()) {
            m_fixedSize = true;
            setFixedSize(size());
        }
        fitInWorkArea(windowFrame());
        m_settling.setRemainingTime(kSettleMilliseconds);
    }
    show();
    raise();
    activateWindow();
}

} // namespace platform
