/*
 * Keeps one ordered trace of actions and, per name, counts that the summary lists sorted by name.
 */
#include "ActionTally.h"

namespace qb::soak {

void ActionTally::add(const QString &name, bool tookEffect)
{
    m_trace << (tookEffect ? name : name + QStringLiteral(" (no effect)"));
    // A name seen for the first time starts with both counts at zero.
    auto &[tried, tookEffectTimes] = m_tally[name];
    ++tried;
    tookEffectTimes += tookEffect ? 1 : 0;
}

QString ActionTally::lastActions(int count) const
{
    // With 3 actions and a count of 5, the start clamps to 0.
    return m_trace.mid(qMax(0, int(m_trace.size()) - count)).join(QStringLiteral(", "));
}

QString ActionTally::toString() const
{
    QStringList done;
    for (auto it = m_tally.cbegin(); it != m_tally.cend(); ++it)
        done << QStringLiteral("%1 %2/%3").arg(it.key()).arg(it->second).arg(it->first);
    return done.join(QStringLiteral(", "));
}

} // namespace qb::soak
