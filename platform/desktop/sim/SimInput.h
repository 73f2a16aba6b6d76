#pragma once

#include "DragProbe.h"
#include "InputMonitor.h"

#include <QMutex>

namespace qb {

// The simulated session's pointer, keys and drags. Tests send events; a started monitor passes
// each on at once (tests run on the GUI thread) and the probe counts drags as they begin.
class SimInput final : public InputMonitor, public DragProbe
{
    Q_OBJECT
public:
    void send(const InputEvent &event);
    void beginDrag(const QList<QUrl> &urls);
    void endDrag();
    void setUnavailable(const QString &reason);

    DesktopAvailability availability() const override;
    DesktopResult<void> start() override;
    void stop() override;
    bool isRunning() const override;
    InputState currentState() override;
    quint64 changeCount() override;
    bool dragInProgress() override;
    QList<QUrl> fileUrls() override;

private:
    mutable QMutex m_lock;
    QString m_unavailable;
    bool m_running = false;
    InputState m_state;
    quint64 m_changeCount = 0;
    bool m_dragging = false;
    QList<QUrl> m_urls;
};

} // namespace qb
