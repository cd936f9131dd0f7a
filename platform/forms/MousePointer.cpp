/*
 * Translates the three MousePointer codes to Qt cursor shapes and back; Default removes the
 * control's own cursor, so the control shows its parent's cursor.
 */
#include "platform/forms/MousePointer.h"

namespace platform {

void setMousePointer(QWidget* control, MousePointer pointer)
{
    // A value outside the three named codes leaves the cursor unchanged.
    switch (pointer) {
    case MousePointer::Default:
        control->unsetCursor();
        return;
    case MousePointer::NoDrop:
        control->setCursor(Qt::ForbiddenCursor);
        return;
    case MousePointer::ArrowQuestion:
        control->setCursor(Qt::WhatsThisCursor);
        return;
    }
}

MousePointer mousePointer(const QWidget* control)
{
    // Qt sets WA_SetCursor only on an explicit setCursor, so a control showing an inherited cursor
    // reads as Default.
    if (!control->testAttribute(Qt::WA_SetCursor))
        return MousePointer::Default;
    switch (control->cursor().shape()) {
    case Qt::ForbiddenCursor:
        return MousePointer::NoDrop;
    case Qt::WhatsThisCursor:
        return MousePointer::ArrowQuestion;
    default:
        return MousePointer::Default;
    }
}

} // namespace platform
