/*
 * Watches a window's events through a filter object parented to the window: onFirstEvent runs work
 * on the first event of a type, afterFirstPaint queues it to the event loop from the first paint,
 * and onceOnScreen runs it at once when the window is already exposed.
 */
#include "platform/process/FirstPaint.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

class FirstEventWatcher : public QObject {
public:
    FirstEventWatcher(QWidget& window, QEvent::Type type, std::function<void()> work)
        : QObject(&window)
        , m_type(type)
        , m_work(std::move(work))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Removed before the work runs, so it fires once; returning false lets the window still
        // handle the event.
        if (event->type() == m_type) {
            watched->removeEventFilter(this);
            m_work();
            deleteLater();
        }
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_work;
};

} // namespace

void onFirstEvent(QWidget& window, QEvent::Type type, std::function<void()> work)
{
    window.installEventFilter(new FirstEventWatcher(window, type, std::move(work)));
}

void afterFirstPaint(QWidget& window, std::function<void()> work)
{
    onFirstEvent(window, QEvent::Paint, [work = std::move(work)]() mutable { QTimer::singleShot(0, std::move(work)); });
}

void onceOnScreen(QWidget& window, std::function<void()> work)
{
    const QWindow* native = window.windowHandle();
    if (window.isVisible() && native && native->isExposed())
        work();
    else
        afterFirstPaint(window, std::move(work));
}

} // namespace platform
