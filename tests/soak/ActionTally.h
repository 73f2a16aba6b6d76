#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

namespace qb::soak {

// The actions of a run in order, and per action how often it was tried and took effect.
class ActionTally
{
public:
    void add(const QString &name, bool tookEffect);
    qsizetype actions() const { return m_trace.size(); }
    // The last `count` actions, for a failure message.
    QString lastActions(int count) const;
    // Each action as "name took effect/tried": an action that rarely took effect exercised little.
    QString toString() const;

private:
    QStringList m_trace;
    QMap<QString, std::pair<int, int>> m_tally; // per action: times tried, times it took effect
};

} // namespace qb::soak
