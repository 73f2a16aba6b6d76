#pragma once

#include "ActivationWatcher.h"

#include <atomic>

namespace qb {

// The simulated window manager's focus announcements: SimWindows calls `announce` when another
// window takes the focus, and a started watcher passes it on later on the GUI thread, as the real
// one's events arrive.
class SimActivation final : public ActivationWatcher
{
public:
    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    DesktopResult<void> start() override
    {
        m_running = true;
        return {};
    }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    void announce() { announceLater(); }

private:
    std::atomic<bool> m_running{false};
};

} // namespace qb
