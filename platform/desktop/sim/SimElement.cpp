/*
 * Plays one accessibility element: a hash of attributes, a weak link to its parent, and handlers
 * that stand in for the program's reaction to actions and text. Tests fill it through the setters,
 * and the code under test reads and drives it through the AXElement overrides. Each element has
 * its own non-recursive mutex. Handlers are copied under that lock and run after it is released,
 * so they can call back into the element.
 */
#include "SimElement.h"

namespace qb {

std::shared_ptr<SimElement> SimElement::make(const QString &roleName, const QString &title)
{
    auto element = make();
    element->set(ax::roleName, roleName);
    // Without a title the attribute stays absent, so reading it gives nullopt rather than an empty
    // string.
    if (!title.isEmpty())
        element->set(ax::title, title);
    return element;
}

void SimElement::set(const QString &attribute, AXAttributeValue value)
{
    QMutexLocker lock(&m_lock);
    m_attributes.insert(attribute, std::move(value));
}

void SimElement::remove(const QString &attribute)
{
    QMutexLocker lock(&m_lock);
    m_attributes.remove(attribute);
}

void SimElement::addChild(const std::shared_ptr<SimElement> &child)
{
    {
        // The child's lock is released before this element's lock is taken, so adding a child does
        // not hold two element locks at once. The link is weak, so a child does not keep its
        // parent alive.
        QMutexLocker lock(&child->m_lock);
        child->m_parent = weak_from_this();
    }
    QMutexLocker lock(&m_lock);
    // The list is copied out, extended and stored again; a missing attribute counts as an empty
    // list.
    auto children = m_attributes.value(ax::children, QList<AXElementRef>{});
    if (auto *list = std::get_if<QList<AXElementRef>>(&children)) {
        list->append(child);
        m_attributes.insert(ax::children, *list);
    }
}

void SimElement::removeChild(const std::shared_ptr<SimElement> &child)
{
    QMutexLocker lock(&m_lock);
    auto children = m_attributes.value(ax::children, QList<AXElementRef>{});
    if (auto *list = std::get_if<QList<AXElementRef>>(&children)) {
        list->removeAll(child);
        m_attributes.insert(ax::children, *list);
    }
}

void SimElement::onAction(AXAction action, std::function<bool()> handler)
{
    QMutexLocker lock(&m_lock);
    // One handler is kept per action; setting another replaces it.
    m_actions.insert(int(action), std::move(handler));
}

void SimElement::setEditable(bool editable)
{
    QMutexLocker lock(&m_lock);
    m_editable = editable;
}

void SimElement::onText(std::function<void(const QString &)> handler)
{
    QMutexLocker lock(&m_lock);
    m_onText = std::move(handler);
}

void SimElement::setIdentity(int identity)
{
    QMutexLocker lock(&m_lock);
    m_identity = identity;
}

void SimElement::setProcessId(qint64 pid)
{
    QMutexLocker lock(&m_lock);
    m_pid = pid;
}

QList<AXAction> SimElement::performedActions() const
{
    QMutexLocker lock(&m_lock);
    return m_performed;
}

std::chrono::milliseconds SimElement::timeout() const
{
    QMutexLocker lock(&m_lock);
    return m_timeout;
}

std::optional<AXAttributeValue> SimElement::copyAttributeValue(const QString &attribute) const
{
    QMutexLocker lock(&m_lock);
    // The parent comes from the weak link and not from the attribute hash, so a value stored with
    // set() under ax::parent is not what readers get. A destroyed parent reads as no value.
    if (attribute == ax::parent) {
        if (auto parent = m_parent.lock())
            return AXElementRef(parent);
        return std::nullopt;
    }
    const auto it = m_attributes.constFind(attribute);
    if (it == m_attributes.cend())
        return std::nullopt;
    return *it;
}

bool SimElement::performAction(AXAction action) const
{
    std::function<bool()> handler;
    {
        QMutexLocker lock(&m_lock);
        // Recorded before the handler is looked up, so refused actions show up in
        // performedActions() too.
        m_performed.append(action);
        handler = m_actions.value(int(action));
    }
    // Outside the lock: the handler plays the program and may change this element.
    return handler && handler();
}

bool SimElement::setText(const QString &text) const
{
    std::function<void(const QString &)> handler;
    {
        QMutexLocker lock(&m_lock);
        if (!m_editable)
            return false;
        // Stored before the handler runs, so a handler that reads ax::value sees the new text.
        m_attributes.insert(ax::value, text);
        handler = m_onText;
    }
    if (handler)
        handler(text);
    return true;
}

bool SimElement::isEqual(const AXElement &other) const
{
    // Must come before the locks: comparing an element with itself would otherwise lock the same
    // mutex twice.
    if (&other == this)
        return true;
    const auto *sim = dynamic_cast<const SimElement *>(&other);
    if (!sim)
        return false;
    QMutexLocker lock(&m_lock);
    QMutexLocker otherLock(&sim->m_lock);
    // Identity 0 means none was given: two distinct elements both at 0 differ, while two both at 7
    // are equal.
    return m_identity != 0 && m_identity == sim->m_identity;
}

qint64 SimElement::processId() const
{
    QMutexLocker lock(&m_lock);
    return m_pid;
}

void SimElement::setTimeout(std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&m_lock);
    m_timeout = timeout;
}

} // namespace qb
