#pragma once

#include "MainThreadInbox.h"
#include "Scheduler.h"
#include "WindowManager.h"

#include <QObject>
#include <functional>
#include <memory>

namespace qb {

class SerialQueue;

// Runs the window manager's calls, which may wait on the display server or another program, on
// a serial queue of its own and hands the results to the GUI thread. Results that arrive after
// the loader is gone are dropped.
class WindowLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowLoader)
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.dock.windows");
    // A file manager tab is selected again this long after the first press, once its window has
    // come forward.
    static constexpr Seconds kTabPressAgain = 80ms;

    explicit WindowLoader(QObject *parent = nullptr);
    ~WindowLoader() override;

    // The item's windows; `done` runs on the GUI thread with the records, made there: at once
    // from the window list, and for a file manager once more with its windows' tabs, which are
    // read through the program and may take a while.
    void list(const DockItemInfo &item, std::function<void(DesktopResult<WindowRecords>)> done);
    // Every window the switcher offers (WindowManager::allWindows), the same way.
    void listAll(std::function<void(DesktopResult<WindowRecords>)> done);
    // Captures the thumbnails of the records that can have one and sets them on the GUI thread.
    // Nothing happens when the desktop cannot capture windows.
    void loadThumbnails(const WindowRecords &records, int maxSide);
    void focus(const std::shared_ptr<WindowInfo> &record);
    void raiseWindow(const std::shared_ptr<WindowInfo> &record);
    // The window with the focus now, after the work queued before; `done` runs on the GUI thread.
    void activeWindow(std::function<void(DesktopWindowId)> done);
    void activate(DesktopWindowId window);
    void minimize(DesktopWindowId window);
    void close(DesktopWindowId window);
    void pressTab(const AXElementRef &tab);
    // Waits for the queued work and delivers its results (tests).
    void drain();

private:
    static WindowFields fieldsOf(const WindowInfo &record);
    void run(std::function<WindowManager::Listing()> listing, std::function<void(DesktopResult<WindowRecords>)> done);

    MainThreadInbox m_inbox;
    ScheduledTask m_pressAgain;
    int m_pending = 0; // results on their way to the GUI thread
    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
