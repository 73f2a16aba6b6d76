#pragma once

#include "DockPanel.h"
#include "WindowList.h"
#include "X11Display.h"
#include "X11WindowWatch.h"

#include <QDeadlineTimer>
#include <QMutex>

namespace qb {

// The window list and the panel, read from the window manager's EWMH properties on one
// connection of ours. Calls from several threads take turns. With a second connection to follow
// the announced changes, the list is read once and handed out again until something changes
// (or kListLife passes, for a change that came before a window was followed); freshWindows()
// first takes in the changes made so far.
class X11Windows final : public WindowList, public DockPanel
{
public:
    static constexpr std::chrono::milliseconds kListLife{2000};

    explicit X11Windows(std::unique_ptr<X11Display> display, std::unique_ptr<X11Display> watch = nullptr);
    ~X11Windows() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    QList<DesktopWindow> windows() override;
    QList<DesktopWindow> freshWindows() override;
    std::optional<quint64> changeCount() const override;
    // A window found missing after taking in the changes stays missing, without asking again,
    // until the next change: a poll asking for an unlisted front window costs nothing.
    std::optional<DesktopWindow> windowWithId(DesktopWindowId id) override;
    DesktopWindowId activeWindow() override;
    QImage windowIcon(DesktopWindowId window) override;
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

    QList<DesktopWindow> readWindows();

    QMutex m_lock;
    std::unique_ptr<X11Display> m_display;
    std::unique_ptr<X11WindowWatch> m_watch; // none: every call reads the list
    std::optional<QList<DesktopWindow>> m_list; // as read at m_listChanges
    quint64 m_listChanges = 0;
    QDeadlineTimer m_listExpiry;
    std::optional<std::pair<DesktopWindowId, quint64>> m_missing; // an id, and the count it was missing at
};

} // namespace qb
