#pragma once

#include "DesktopAvailability.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>

namespace qb {

// Says whether a compositing manager draws the screen, and when one starts or ends while the
// program runs. Without one, a window's see-through pixels show as black on the screen, so
// floating windows draw opaque and cut their shape with a mask instead.
class CompositorWatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual DesktopAvailability availability() const = 0;
    // What was last seen, answered at once.
    bool isCompositing() const { return m_compositing; }

signals:
    // On the GUI thread, once per change.
    void compositingChanged(bool compositing);

protected:
    explicit CompositorWatcher(bool compositing)
        : m_compositing(compositing)
    { }
    // From any thread: the state is taken now and `compositingChanged` follows on the GUI thread.
    void setCompositing(bool compositing)
    {
        if (m_compositing.exchange(compositing) == compositing)
            return;
        QMetaObject::invokeMethod(
            this, [this, compositing] { emit compositingChanged(compositing); }, Qt::QueuedConnection);
    }

private:
    std::atomic<bool> m_compositing{true};
};

CompositorWatcher &compositorWatcher();

} // namespace qb
