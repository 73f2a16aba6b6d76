#pragma once

#include "CompositorWatcher.h"

namespace qb {

// The simulated compositing manager: tests start and end it; the change is announced later on
// the GUI thread, as the real one's is.
class SimCompositor final : public CompositorWatcher
{
public:
    explicit SimCompositor(bool compositing = false)
        : CompositorWatcher(compositing)
    { }
    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    void setRunning(bool running) { setCompositing(running); }
};

} // namespace qb
