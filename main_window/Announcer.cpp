#include "main_window/Announcer.h"

#include <QAccessibleWidget>

namespace {

// Screen readers speak a notification as it is shown; one inside a status bar they speak as its
// text alone.
QAccessibleInterface* announcerAccessible(const QString&, QObject* object)
{
    if (qobject_cast<Announcer*>(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    if (object && object->isWidgetType() && qobject_cast<Announcer*>(object->parent()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent)
    : QWidget(parent)
    , m_notice(new QWidget(this))
{
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(announcerAccessible), true);
    setFocusPolicy(Qt::NoFocus);
    m_notice->setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nothing to see: the place has no size, and the notice stays hidden until the first text.
    setGeometry(0, 0, 0, 0);
    m_notice->setGeometry(0, 0, 0, 0);
    m_notice->hide();
}

void Announcer::announce(const QString& text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 hands screen readers the text itself to announce, which they speak alone; a
    // notification shown newer ones (Orca 48) speak with its role's name first. The notice keeps
    // the text as the window's status.
    m_notice->setAccessibleName(text);
    QAccessibleAnnouncementEvent announcement(this, text);
    QAccessible::updateAccessibility(&announcement);
#else
    // Showing the notice is what a screen reader speaks; hiding it first lets the same text be
    // spoken again.
    m_notice->hide();
    m_notice->setAccessibleName(text);
    m_notice->show();
#endif
    emit announced(text);
}
