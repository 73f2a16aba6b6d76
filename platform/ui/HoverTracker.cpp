/*
 * Turns the enter, leave and show events of its target into one boolean, and signals only when
 * that boolean changes.
 */
#include "HoverTracker.h"

#include <QEvent>

namespace qb {

HoverTracker::HoverTracker(QObject *target)
    : QObject(target)
{
    target->installEventFilter(this);
}

bool HoverTracker::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter: setHovered(true); break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Show: setHovered(false); break;
    default: break;
    }
    // Returning false lets the target still handle each event itself.
    return false;
}

void HoverTracker::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    emit hoveredChanged(hovered);
}

} // namespace qb

#include "moc_HoverTracker.cpp"
