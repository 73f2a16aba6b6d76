/*
 * Recognises menus by type among the events it is shown and reports each show and hide to the
 * delegate, which must outlive it.
 */
#include "MenuTrackingFilter.h"

#include "AppDelegate.h"

#include <QEvent>
#include <QMenu>

namespace qb {

MenuTrackingFilter::MenuTrackingFilter(AppDelegate &delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
{ }

bool MenuTrackingFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (qobject_cast<QMenu *>(watched)) {
            if (event->type() == QEvent::Show)
                m_delegate.menuTrackingBegan();
            else
                m_delegate.menuTrackingEnded();
        }
    }
    // The base returns false, so the menu still handles the event.
    return QObject::eventFilter(watched, event);
}

} // namespace qb

#include "moc_MenuTrackingFilter.cpp"
