/*
 * Turns a few Ctrl key presses into calls of the actions handed in at construction. eventFilter()
 * returns false to let everything else through, and true for its own keys so that no widget sees
 * them.
 */
#include "AppShortcuts.h"

#include <QKeyEvent>
#include <QWidget>

namespace qb {

AppShortcuts::AppShortcuts(Actions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{ }

bool AppShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    // Every key press passes each widget up the chain; act once, where it first arrives.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The modifiers must be exactly Ctrl: Ctrl+Shift+Q passes through. A held key acts once.
    if (key->modifiers() != Qt::ControlModifier || key->isAutoRepeat())
        return false;
    const std::function<void()> *action = nullptr;
    switch (key->key()) {
    case Qt::Key_Q: action = &m_actions.quit; break;
    case Qt::Key_Comma: action = &m_actions.openSettings; break;
    case Qt::Key_W: action = &m_actions.closeFrontWindow; break;
    default: return false;
    }
    // An empty action still consumes its key.
    if (*action)
        (*action)();
    return true;
}

} // namespace qb

#include "moc_AppShortcuts.cpp"
