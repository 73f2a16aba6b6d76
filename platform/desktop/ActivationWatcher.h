#pragma once

#include "DesktopAvailability.h"
#include "HandedOffCall.h"

#include <QMetaObject>
#include <QObject>

namespace qb {

// Says when the keyboard focus moves to another window, as the window manager announces it, so
// features that follow the front program need not wait for their next poll.
class ActivationWatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual DesktopAvailability availability() const = 0;
    // Changes flow from now on, as `activeWindowChanged` on the GUI thread. Starting twice is
    // harmless.
    virtual DesktopResult<void> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    void activeWindowChanged();

protected:
    // From any thread: `activeWindowChanged` on the GUI thread, unless stopped by then.
    void announceLater()
    {
        if (!isRunning())
            return;
        QMetaObject::invokeMethod(
            this,
            HandedOffCall([this] {
                if (isRunning())
                    emit activeWindowChanged();
            }),
            Qt::QueuedConnection);
    }
};

ActivationWatcher &activationWatcher();

} // namespace qb
