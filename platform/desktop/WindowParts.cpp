/*
 * Remembers one element per window, so that find() walks only when none is kept or the caller's
 * check rejects it.
 */
#include "WindowParts.h"

namespace qb {

AXElementRef WindowParts::kept(const AXElementRef &window) const
{
    const QMutexLocker lock(&m_lock);
    for (const auto &[owner, part] : m_parts)
        if (axEqual(owner, window))
            return part;
    return nullptr;
}

AXElementRef WindowParts::find(const AXElementRef &window, const std::function<AXElementRef()> &walk,
                               const std::function<bool(const AXElementRef &)> &stillGood)
{
    if (!window)
        return nullptr;
    if (AXElementRef part = kept(window); part && stillGood(part))
        return part;
    forget(window);
    // Runs without the lock, so a slow walk does not block other threads. Two threads may
    // therefore both add an entry for one window; forget() removes both.
    AXElementRef found = walk();
    if (!found)
        return nullptr;
    const QMutexLocker lock(&m_lock);
    m_parts.append({window, found});
    // Evicts by age of entry, not by last use.
    while (m_parts.size() > kMaxWindows)
        m_parts.removeFirst();
    return found;
}

void WindowParts::forget(const AXElementRef &window)
{
    const QMutexLocker lock(&m_lock);
    m_parts.removeIf([&](const auto &entry) { return axEqual(entry.first, window); });
}

} // namespace qb
