#include "ClickMonitor.h"

#include "HandedOffCall.h"

#include <QMetaObject>

namespace qb {

ClickMonitor::ClickMonitor(Decided decided, QObject *parent)
    : QObject(parent)
    , m_decided(std::move(decided))
{ }

ClickMonitor::~ClickMonitor()
{
    stop(); // no decision runs on the gate's thread after this
}

void ClickMonitor::setFacts(const MouseDownFacts &facts)
{
    QMutexLocker lock(&m_lock);
    m_facts = facts;
}

DesktopResult<void> ClickMonitor::watch(const QList<DesktopWindowId> &windows)
{
    if (m_watching && windows == m_windows)
        return m_lastResult;
    m_lastResult = clickGate().gate(windows, [this](const GatedClick &click) {
        return decide(click).swallowed() ? ClickDecision::take : ClickDecision::replay;
    });
    // Without a gate on this desktop nothing is watched; a window refused among others leaves
    // the rest gated.
    m_watching = clickGate().availability().available;
    m_windows = windows;
    return m_lastResult;
}

void ClickMonitor::stop()
{
    if (!m_watching)
        return;
    clickGate().release();
    m_watching = false;
    m_windows.clear();
    m_lastResult = {};
}

MouseDownVerdict ClickMonitor::decide(const GatedClick &click)
{
    MouseDownVerdict verdict;
    {
        QMutexLocker lock(&m_lock);
        MouseDownFacts facts = m_facts;
        facts.point = click.position;
        facts.modifiers = click.modifiers;
        facts.onFileManager = true; // only the file manager's windows are gated
        verdict = ClickDecisions::decideMouseDown(facts);
        if (verdict.action == MouseDownAction::navigateToEntry || verdict.action == MouseDownAction::resolveHit
            || verdict.action == MouseDownAction::showTab)
            m_facts.isNavigating = true;
    }
    QMetaObject::invokeMethod(
        this, HandedOffCall([this, click, verdict] { m_decided(click, verdict); }), Qt::AutoConnection);
    return verdict;
}

} // namespace qb

#include "moc_ClickMonitor.cpp"
