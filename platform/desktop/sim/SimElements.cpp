/*
 * Answers element lookups from tables a test fills: applications and focused elements by process
 * id, and screen areas in stacking order. A non-empty unavailable reason blocks the lookups
 * without clearing the tables, so emptying it brings the same answers back. The tables share one
 * mutex, and some methods take an element's own lock while holding it.
 */
#include "SimElements.h"

namespace qb {

void SimElements::setApplication(qint64 pid, const std::shared_ptr<SimElement> &application)
{
    // Stamps the element with the process id, so that its processId() agrees with the key it is
    // stored under.
    application->setProcessId(pid);
    QMutexLocker lock(&m_lock);
    m_applications.insert(pid, application);
}

void SimElements::removeApplication(qint64 pid)
{
    QMutexLocker lock(&m_lock);
    m_applications.remove(pid);
}

void SimElements::addElementAt(const QRect &area, const std::shared_ptr<SimElement> &element)
{
    QMutexLocker lock(&m_lock);
    m_areas.append({area, element});
}

void SimElements::setFocusedElement(qint64 pid, const std::shared_ptr<SimElement> &element)
{
    QMutexLocker lock(&m_lock);
    // A null element removes the entry, so typingFocused() then answers false for this process.
    if (!element) {
        m_focused.remove(pid);
        return;
    }
    element->setProcessId(pid);
    m_focused.insert(pid, element);
}

void SimElements::setUnavailableReason(const QString &reason)
{
    QMutexLocker lock(&m_lock);
    m_reason = reason;
}

QString SimElements::unavailableReason() const
{
    QMutexLocker lock(&m_lock);
    return m_reason;
}

int SimElements::applicationLookups() const
{
    QMutexLocker lock(&m_lock);
    return m_lookups;
}

AXElementRef SimElements::application(qint64 pid, std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&m_lock);
    // Counted even when the lookup fails, whether for an unknown process or an unavailable
    // desktop.
    ++m_lookups;
    const std::shared_ptr<SimElement> application = m_reason.isEmpty() ? m_applications.value(pid) : nullptr;
    if (application)
        application->setTimeout(timeout);
    return application;
}

AXElementRef SimElements::elementAt(QPoint global, std::chrono::milliseconds)
{
    QMutexLocker lock(&m_lock);
    if (!m_reason.isEmpty())
        return nullptr;
    // Searched from the last area added to the first. With (0,0,100,100) added before
    // (10,10,20,20), the point (15,15) finds the second element and (50,50) the first.
    for (auto it = m_areas.crbegin(); it != m_areas.crend(); ++it)
        if (it->first.contains(global))
            return it->second;
    return nullptr;
}

AXElementRef SimElements::focusedElementOf(qint64 pid, std::chrono::milliseconds)
{
    QMutexLocker lock(&m_lock);
    return m_reason.isEmpty() ? m_focused.value(pid) : nullptr;
}

DesktopResult<bool> SimElements::typingFocused(qint64 pid, std::chrono::milliseconds)
{
    QMutexLocker lock(&m_lock);
    // An unavailable desktop is an error, distinct from the plain false for a process without a
    // focused element.
    if (!m_reason.isEmpty())
        return DesktopError{m_reason};
    const std::shared_ptr<SimElement> focused = m_focused.value(pid);
    if (!focused)
        return false;
    static const QStringList roles{QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
                                   QStringLiteral("AXComboBox"), QStringLiteral("AXSearchField")};
    static const QStringList subroles{QStringLiteral("AXSearchField"), QStringLiteral("AXTextField"),
                                      QStringLiteral("AXSecureTextField")};
    // Either match is enough: a subrole of AXSecureTextField counts as typing whatever the role
    // is. A missing role or subrole becomes an empty string, which is in neither list.
    return roles.contains(axString(focused, ax::role).value_or(QString()))
        || subroles.contains(axString(focused, ax::subrole).value_or(QString()));
}

} // namespace qb
