/*
 * Keeps an in-memory desktop: a front-first window list, the focused window's id, and images and
 * taskbar frames by window id, all guarded by one mutex. Methods that can move the focus remember
 * the old id, change the state under the lock, release it and let announceChange compare. While an
 * unavailable reason is set, window queries answer with nothing and actions return that reason,
 * but the stored state stays and shows again once the reason is cleared.
 */
#include "SimWindows.h"

#include "DesktopTexts.h"

namespace qb {

void SimWindows::open(const DesktopWindow &window, const QImage &content)
{
    QMutexLocker lock(&m_lock);
    const DesktopWindowId before = m_active;
    m_windows.prepend(window);
    m_content.insert(window.id, content);
    // A window opened minimized still leads the list, but the focus stays where it was.
    if (!window.minimized)
        m_active = window.id;
    lock.unlock();
    announceChange(before);
}

// Call it with m_lock released: activeWindow takes the same non-recursive mutex and would
// deadlock. The id is read afresh, so reactivating the focused window announces nothing.
void SimWindows::announceChange(DesktopWindowId before)
{
    if (activeWindow() != before)
        m_activation.announce();
}

void SimWindows::setContent(DesktopWindowId window, const QImage &content)
{
    QMutexLocker lock(&m_lock);
    m_content.insert(window, content);
}

void SimWindows::setTaskbarButton(DesktopWindowId window, const QRect &frame)
{
    QMutexLocker lock(&m_lock);
    m_buttons.insert(window, frame);
}

void SimWindows::setZones(const QList<QRect> &zones)
{
    QMutexLocker lock(&m_lock);
    m_zones = zones;
}

void SimWindows::setUnavailable(const QString &reason)
{
    QMutexLocker lock(&m_lock);
    m_unavailable = reason;
}

DesktopAvailability SimWindows::availability() const
{
    QMutexLocker lock(&m_lock);
    return m_unavailable.isEmpty() ? DesktopAvailability::yes() : DesktopAvailability::no(m_unavailable);
}

QList<DesktopWindow> SimWindows::windows()
{
    ++m_listings;
    QMutexLocker lock(&m_lock);
    return m_unavailable.isEmpty() ? m_windows : QList<DesktopWindow>{};
}

DesktopWindowId SimWindows::activeWindow()
{
    QMutexLocker lock(&m_lock);
    return m_unavailable.isEmpty() ? m_active : 0;
}

int SimWindows::indexOf(DesktopWindowId window) const
{
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows.at(i).id == window)
            return i;
    return -1;
}

// The caller holds m_lock. An empty result also promises that indexOf finds the window, so
// activate, minimize and close use the index unchecked while they keep the lock.
std::optional<DesktopError> SimWindows::refusal(DesktopWindowId window) const
{
    if (!m_unavailable.isEmpty())
        return DesktopError{m_unavailable};
    if (indexOf(window) < 0)
        return DesktopError{windowGoneText()};
    return std::nullopt;
}

DesktopResult<void> SimWindows::activate(DesktopWindowId window)
{
    QMutexLocker lock(&m_lock);
    if (auto error = refusal(window))
        return *error;
    DesktopWindow front = m_windows.takeAt(indexOf(window));
    front.minimized = false;
    m_windows.prepend(front);
    const DesktopWindowId before = m_active;
    m_active = window;
    lock.unlock();
    announceChange(before);
    return {};
}

DesktopResult<void> SimWindows::minimize(DesktopWindowId window)
{
    QMutexLocker lock(&m_lock);
    if (auto error = refusal(window))
        return *error;
    m_windows[indexOf(window)].minimized = true;
    const DesktopWindowId before = m_active;
    // The focus passes to the frontmost window still shown. With 3, 5 (minimized) and 7 in
    // front-first order, minimizing 3 skips 3 and 5 and activates 7; with none left it becomes 0.
    // Minimizing an unfocused window leaves the focus alone.
    if (m_active == window) {
        m_active = 0;
        for (const DesktopWindow &other : std::as_const(m_windows))
            if (!other.minimized) {
                m_active = other.id;
                break;
            }
    }
    lock.unlock();
    announceChange(before);
    return {};
}

DesktopResult<void> SimWindows::close(DesktopWindowId window)
{
    QMutexLocker lock(&m_lock);
    if (auto error = refusal(window))
        return *error;
    m_windows.removeAt(indexOf(window));
    m_content.remove(window);
    m_lastImage.remove(window);
    m_buttons.remove(window);
    const DesktopWindowId before = m_active;
    if (m_active == window)
        m_active = m_windows.isEmpty() ? 0 : m_windows.first().id;
    lock.unlock();
    announceChange(before);
    return {};
}

std::optional<QImage> SimWindows::capture(DesktopWindowId window, int maxSide)
{
    QMutexLocker lock(&m_lock);
    // Counted before the checks, so refused captures count too.
    ++m_captures;
    const int index = indexOf(window);
    if (!m_unavailable.isEmpty() || index < 0)
        return std::nullopt;
    const QImage content = m_content.value(window);
    // Falls back to the last image taken, at the size of that earlier capture whatever maxSide is
    // now.
    if (m_windows.at(index).minimized || content.isNull()) {
        if (m_lastImage.contains(window))
            return m_lastImage.value(window);
        return std::nullopt;
    }
    const QImage image
        = content.scaled(thumbnailSize(content.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_lastImage.insert(window, image);
    return image;
}

QList<QRect> SimWindows::zones()
{
    QMutexLocker lock(&m_lock);
    return m_unavailable.isEmpty() ? m_zones : QList<QRect>{};
}

std::optional<TaskbarButton> SimWindows::buttonAt(QPoint point)
{
    QMutexLocker lock(&m_lock);
    if (!m_unavailable.isEmpty())
        return std::nullopt;
    for (const DesktopWindow &window : std::as_const(m_windows)) {
        // A window without a button yields a default QRect, which contains no point.
        const QRect frame = m_buttons.value(window.id);
        if (frame.contains(point))
            return TaskbarButton{window.id, window.pid, window.program, window.title, frame};
    }
    return std::nullopt;
}

} // namespace qb
