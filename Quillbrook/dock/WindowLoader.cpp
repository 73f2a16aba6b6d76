#include "WindowLoader.h"

#include "Runtime.h"
#include "SerialQueue.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QPointer>
#include <tuple>

namespace qb {

WindowLoader::WindowLoader(QObject *parent)
    : QObject(parent)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

WindowLoader::~WindowLoader() = default;

WindowFields WindowLoader::fieldsOf(const WindowInfo &record)
{
    return {record.windowID(), record.ownerWindow(), record.tabElement(), record.pid(),
            record.appName(),  record.title(),       record.isMinimized()};
}

void WindowLoader::list(const DockItemInfo &item, std::function<void(DesktopResult<WindowRecords>)> done)
{
    run([item] { return WindowManager::windowsForApp(item, WindowManager::Tabs::skipped); },
        [this, item, done](const DesktopResult<WindowRecords> &result) {
            // Queued only now, so the cards show before the file manager is asked for its tabs,
            // yet before `done` queues the cards' pictures: a window's first picture waits for
            // its repaint, and the tabs must not wait for it.
            if (result.ok() && WindowManager::mayHaveTabs(result.value()))
                run([item] { return WindowManager::windowsForApp(item, WindowManager::Tabs::read); }, done);
            done(result);
        });
}

void WindowLoader::listAll(std::function<void(DesktopResult<WindowRecords>)> done)
{
    run(&WindowManager::allWindows, std::move(done));
}

void WindowLoader::run(std::function<WindowManager::Listing()> listing,
                       std::function<void(DesktopResult<WindowRecords>)> done)
{
    ++m_pending;
    m_queue->async([this, listing = std::move(listing), done = std::move(done), sender = m_inbox.sender()] {
        WindowManager::Listing result = listing();
        sender.post([this, result = std::move(result), done] {
            --m_pending;
            if (!result.ok()) {
                done(result.error());
                return;
            }
            WindowRecords records;
            for (const WindowFields &fields : result.value())
                records.append(WindowInfo::make(fields));
            done(records);
        });
    });
}

void WindowLoader::loadThumbnails(const WindowRecords &records, int maxSide)
{
    if (!windowCapture().availability().available)
        return;
    const QList<DesktopWindowId> windows = WindowManager::thumbnailWindows(records);
    if (windows.isEmpty())
        return;
    QList<QPointer<WindowInfo>> targets;
    for (const std::shared_ptr<WindowInfo> &record : records)
        targets.append(record.get());
    ++m_pending;
    m_queue->async([this, windows, maxSide, targets, sender = m_inbox.sender()] {
        const QHash<DesktopWindowId, QImage> images = WindowManager::captureThumbnails(windows, maxSide);
        sender.post([this, images, targets] {
            --m_pending;
            for (const QPointer<WindowInfo> &target : targets)
                if (target && target->windowID() != 0 && !target->isMinimized() && images.contains(target->windowID()))
                    target->setImage(images.value(target->windowID()));
        });
    });
}

void WindowLoader::focus(const std::shared_ptr<WindowInfo> &record)
{
    const WindowFields fields = fieldsOf(*record);
    // A window closed meanwhile leaves nothing to bring forward: the result is not needed.
    m_queue->async([fields] { std::ignore = WindowManager::focus(fields); });
    if (!fields.tabElement)
        return;
    // The first press can land before the window is in front; a second one makes it stick.
    m_pressAgain.start(scheduler(), kTabPressAgain, this,
                       [this, tab = fields.tabElement] { m_queue->async([tab] { WindowManager::pressTab(tab); }); });
}

void WindowLoader::raiseWindow(const std::shared_ptr<WindowInfo> &record)
{
    m_queue->async([fields = fieldsOf(*record)] { std::ignore = WindowManager::raiseWindow(fields); });
}

void WindowLoader::activeWindow(std::function<void(DesktopWindowId)> done)
{
    ++m_pending;
    m_queue->async([this, done = std::move(done), sender = m_inbox.sender()] {
        const DesktopWindowId active = windowList().activeWindow();
        sender.post([this, active, done] {
            --m_pending;
            done(active);
        });
    });
}

// The outcomes are not needed: a window closed meanwhile leaves nothing to do.
void WindowLoader::activate(DesktopWindowId window)
{
    m_queue->async([window] { std::ignore = windowList().activate(window); });
}

void WindowLoader::minimize(DesktopWindowId window)
{
    m_queue->async([window] { std::ignore = windowList().minimize(window); });
}

void WindowLoader::close(DesktopWindowId window)
{
    m_queue->async([window] { std::ignore = windowList().close(window); });
}

void WindowLoader::pressTab(const AXElementRef &tab)
{
    m_queue->async([tab] { WindowManager::pressTab(tab); });
}

void WindowLoader::drain()
{
    // A delivered listing may start the loading of its thumbnails: wait for that too.
    do {
        m_queue->drain();
        QCoreApplication::sendPostedEvents();
    } while (m_pending > 0);
    // And the window calls the delivered results asked for.
    m_queue->drain();
}

} // namespace qb

#include "moc_WindowLoader.cpp"
