/*
 * Simulates pointer, key and drag input for both the input monitor and the drag probe. Events sent
 * by a test update the current state and are signalled while the monitor runs; drags are kept
 * apart and work whether or not it runs. One mutex guards all of this and is released before the
 * signal goes out.
 */
#include "SimInput.h"

namespace qb {

void SimInput::send(const InputEvent &event)
{
    {
        QMutexLocker lock(&m_lock);
        // Updated even while stopped, so currentState() follows the pointer without a running
        // monitor.
        m_state = {event.position, event.modifiers, event.buttons};
        if (!m_running)
            return;
    }
    // Emitted outside the lock, because a directly connected slot may call currentState() or
    // stop(), which lock again.
    emit inputEvent(event);
}

void SimInput::beginDrag(const QList<QUrl> &urls)
{
    QMutexLocker lock(&m_lock);
    // Rises once per drag and is left alone by endDrag(), so a changed count tells that a new drag
    // began.
    ++m_changeCount;
    m_dragging = true;
    // The URLs are written out as a URI list with CRLF line ends and parsed back, so they pass
    // through fileUrlsFromUriList() instead of being stored directly.
    m_urls = fileUrlsFromUriList([&] {
        QByteArray body;
        for (const QUrl &url : urls)
            body += url.toEncoded() + "\r\n";
        return body;
    }());
}

void SimInput::endDrag()
{
    QMutexLocker lock(&m_lock);
    m_dragging = false;
    m_urls.clear();
}

void SimInput::setUnavailable(const QString &reason)
{
    QMutexLocker lock(&m_lock);
    m_unavailable = reason;
    // A reason also stops the monitor. Clearing it does not start it again; that takes another
    // start().
    if (!reason.isEmpty())
        m_running = false;
}

DesktopAvailability SimInput::availability() const
{
    QMutexLocker lock(&m_lock);
    return m_unavailable.isEmpty() ? DesktopAvailability::yes() : DesktopAvailability::no(m_unavailable);
}

DesktopResult<void> SimInput::start()
{
    QMutexLocker lock(&m_lock);
    if (!m_unavailable.isEmpty())
        return DesktopError{m_unavailable};
    m_running = true;
    return {};
}

void SimInput::stop()
{
    QMutexLocker lock(&m_lock);
    m_running = false;
}

bool SimInput::isRunning() const
{
    QMutexLocker lock(&m_lock);
    return m_running;
}

InputState SimInput::currentState()
{
    QMutexLocker lock(&m_lock);
    return m_state;
}

quint64 SimInput::changeCount()
{
    QMutexLocker lock(&m_lock);
    return m_changeCount;
}

bool SimInput::dragInProgress()
{
    QMutexLocker lock(&m_lock);
    return m_dragging;
}

QList<QUrl> SimInput::fileUrls()
{
    QMutexLocker lock(&m_lock);
    return m_dragging ? m_urls : QList<QUrl>{};
}

} // namespace qb

#include "moc_SimInput.cpp"
