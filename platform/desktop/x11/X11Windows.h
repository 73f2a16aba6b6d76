#pragma once

#include "DockPanel.h"
#include "WindowList.h"
#include "X11Display.h"

#include <QMutex>

namespace qb {

// The window list and the panel, read from the window manager's EWMH properties on one
// connection of ours. Calls from several threads take turns.
class X11Windows final : public WindowList, public DockPanel
{
public:
    explicit X11Windows(std::unique_ptr<X11Display> display);
    ~X11Windows() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    QList<DesktopWindow> windows() override;
    DesktopWindowId activeWindow() override;
    DesktopResult<void> activate(DesktopWindowId window) override;
    DesktopResult<void> minimize(DesktopWindowId window) override;
    DesktopResult<void> close(DesktopWindowId window) override;
    QList<QRect> zones() override;
    std::optional<TaskbarButton> buttonAt(QPoint point) override;

private:
    QList<XWindow> stackingFrontFirst();
    bool isApplicationWindow(XWindow window);
    std::optional<DesktopWindow> describe(XWindow window);
    bool exists(XWindow window);
    DesktopResult<void> sendToRoot(XWindow window, const char *message, QList<long> data);

    QMutex m_lock;
    std::unique_ptr<X11Display> m_display;
};

} // namespace qb
