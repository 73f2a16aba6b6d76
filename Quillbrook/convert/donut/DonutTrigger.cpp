#include "DonutTrigger.h"

#include "DragProbe.h"
#include "InputMonitor.h"
#include "Runtime.h"

namespace qb {

std::optional<DonutMode> donutModeFor(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier)
        return DonutMode::keepOriginal;
    if (modifiers & Qt::AltModifier)
        return DonutMode::replaceOriginal;
    return std::nullopt;
}

DonutTrigger::DonutTrigger(InputMonitor &monitor, DragProbe &probe, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_probe(probe)
{ }

DonutTrigger::~DonutTrigger()
{
    stop();
}

DesktopAvailability DonutTrigger::availability() const
{
    if (const DesktopAvailability input = m_monitor.availability(); !input.available)
        return input;
    return m_probe.availability();
}

DesktopResult<void> DonutTrigger::start()
{
    if (const DesktopAvailability available = availability(); !available.available)
        return DesktopError{available.reason};
    if (auto started = m_monitor.start(); !started.ok())
        return started.error();
    if (!m_connection)
        m_connection = connect(&m_monitor, &InputMonitor::inputEvent, this, &DonutTrigger::handle);
    m_probe.changeCount(); // the probe counts drags from its first use on
    return {};
}

void DonutTrigger::stop()
{
    // The monitor is shared with other gestures, so only this listener goes.
    if (m_connection)
        disconnect(m_connection);
    m_connection = {};
    m_isDown = false;
    m_fired = false;
}

bool DonutTrigger::isActive() const
{
    return bool(m_connection) && m_monitor.isRunning();
}

void DonutTrigger::handle(const InputEvent &event)
{
    switch (event.type) {
    case InputEvent::Type::buttonPress:
        if (event.button != 1)
            return;
        m_isDown = true;
        m_fired = false;
        m_changeAtDown = m_probe.changeCount();
        return;
    case InputEvent::Type::buttonRelease:
        if (event.button != 1)
            return;
        m_isDown = false;
        if (m_fired) {
            m_fired = false;
            if (onEnd)
                onEnd();
        }
        return;
    case InputEvent::Type::motion:
        if (m_isDown)
            dragged(event);
        return;
    default: return;
    }
}

void DonutTrigger::dragged(const InputEvent &event)
{
    const std::optional<DonutMode> mode = donutModeFor(event.modifiers);
    if (m_fired) {
        // Letting go of both keys keeps the mode; only the other key changes it.
        if (mode && *mode != m_currentMode) {
            m_currentMode = *mode;
            if (onModeChange)
                onModeChange(*mode);
        }
        return;
    }
    if (!mode)
        return;
    const Uptime now = clock().uptime();
    if (now - m_lastCheck < kCheckInterval)
        return;
    m_lastCheck = now;
    // No new drag since the press: a window move or a text selection, not a file drag.
    if (m_probe.changeCount() == m_changeAtDown)
        return;
    const QList<QUrl> urls = m_probe.fileUrls();
    if (urls.isEmpty())
        return; // not known yet, or no files: the next motion looks again
    m_fired = true;
    m_currentMode = *mode;
    if (onFire)
        onFire(urls, *mode);
}

} // namespace qb

#include "moc_DonutTrigger.cpp"
