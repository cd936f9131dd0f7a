/*
 * Hands out four-byte handles for windows and icons from two process-wide registries, each
 * counting up from its own start in steps of four. A window's handle is stored as a property on
 * the widget itself, so every later request returns the same value. The window registry holds a
 * guarded pointer, so a destroyed window resolves to nullptr. Icons are matched by cache key, so
 * one icon keeps one handle.
 */
#include "platform/forms/Handles.h"

#include <QHash>

namespace platform {
namespace {

// Handles start away from zero and step by four, as system handles do, so that 0 always
// means "no object".
constexpr int32_t kFirstWindowHandle = 0x00010010;
constexpr int32_t kFirstIconHandle = 0x00020010;
constexpr int32_t kHandleStep = 4;

struct WindowRegistry {
    QHash<HWND, QPointer<QWidget>> windows;
    HWND next = kFirstWindowHandle;
};

// Built on first use and kept for the process's life; every handle lookup and assignment goes
// through this one instance.
WindowRegistry& windowRegistry()
{
    static WindowRegistry registry;
    return registry;
}

struct IconRegistry {
    QHash<HICON, QIcon> icons;
    QHash<qint64, HICON> byKey;
    HICON next = kFirstIconHandle;
};

IconRegistry& iconRegistry()
{
    static IconRegistry registry;
    return registry;
}

const char* const kHandleProperty = "platform.hWnd";

} // namespace

HWND windowHandle(QWidget* window)
{
    if (!window)
        return 0;
    // The handle stored on the widget is what makes a second request return the first handle
    // instead of registering the window again.
    const QVariant known = window->property(kHandleProperty);
    if (known.isValid())
        return known.toInt();
    WindowRegistry& registry = windowRegistry();
    // The first window gets kFirstWindowHandle and the next one that value plus kHandleStep; a
    // handle is never reassigned to another window.
    const HWND handle = registry.next;
    registry.next += kHandleStep;
    registry.windows.insert(handle, window);
    window->setProperty(kHandleProperty, handle);
    return handle;
}

QWidget* windowFromHandle(HWND handle)
{
    WindowRegistry& registry = windowRegistry();
    const auto it = registry.windows.constFind(handle);
    if (it == registry.windows.constEnd())
        return nullptr;
    // A QPointer turns null once its widget is destroyed; the stale entry is dropped here, on the
    // first lookup after that.
    if (it.value().isNull()) {
        registry.windows.remove(handle);
        return nullptr;
    }
    return it.value().data();
}

HICON iconHandle(const QIcon& icon)
{
    if (icon.isNull())
        return 0;
    IconRegistry& registry = iconRegistry();
    // Copies of one QIcon share a cache key, so they all map to the handle given the first time.
    const qint64 key = icon.cacheKey();
    if (const auto it = registry.byKey.constFind(key); it != registry.byKey.constEnd())
        return it.value();
    const HICON handle = registry.next;
    registry.next += kHandleStep;
    registry.icons.insert(handle, icon);
    registry.byKey.insert(key, handle);
    return handle;
}

std::optional<QIcon> iconFromHandle(HICON handle)
{
    // Icons are never removed from the registry, so a handle once given keeps resolving for the
    // whole process.
    const IconRegistry& registry = iconRegistry();
    const auto it = registry.icons.constFind(handle);
    if (it == registry.icons.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace platform
