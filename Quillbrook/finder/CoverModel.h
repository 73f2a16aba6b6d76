#pragma once

#include "Scheduler.h"

#include <QObject>
#include <QRect>

namespace qb {

// What the navigation cover shows: a panel laid over the dialog being moved (4 points larger on
// every side) naming the folder, while its location field opens, fills and closes underneath.
// `hide` fades it out over kFade; a `show` during the fade keeps the newer cover up.
class CoverModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QRect frame READ frame NOTIFY changed)
    Q_PROPERTY(State state READ state NOTIFY changed)
public:
    enum class State { hidden, shown, fading };
    Q_ENUM(State)
    static constexpr Seconds kFade = 150ms;
    static constexpr int kMargin = 4;

    explicit CoverModel(QObject *parent = nullptr);

    QString name() const { return m_name; }
    QString path() const { return m_path; }
    QRect frame() const { return m_frame; }
    State state() const { return m_state; }

    // An empty name shows the path as the big line too. `dialogFrame`: global, origin top-left.
    void show(const QString &name, const QString &path, const QRect &dialogFrame);
    void hide();

signals:
    void changed();

private:
    QString m_name;
    QString m_path;
    QRect m_frame;
    State m_state = State::hidden;
    ScheduledTask m_fade;
};

} // namespace qb
