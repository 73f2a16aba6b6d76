/*
 * Connects the action's own triggered signal to fire, which runs the stored handler and does
 * nothing when that handler is empty.
 */
#include "ClosureMenuItem.h"

namespace qb {

ClosureMenuItem::ClosureMenuItem(const QString &title, std::function<void()> handler, QObject *parent)
    : QAction(title, parent)
    , m_handler(std::move(handler))
{
    connect(this, &QAction::triggered, this, &ClosureMenuItem::fire);
}

void ClosureMenuItem::fire()
{
    if (m_handler)
        m_handler();
}

} // namespace qb

#include "moc_ClosureMenuItem.cpp"
