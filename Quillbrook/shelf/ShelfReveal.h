#pragma once

#include "Clock.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"
#include "SerialQueue.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace qb {

class FileManagerBridge;

// Shows items in the file manager, each folder once with all of its items selected. Thunar
// answers a request to show several items with a window for each, so it is given each folder's
// first item alone, and the window it opens then selects the others through its interface tree.
// Folders are shown one after the other: each window is driven while it is the front one.
// The file manager says nothing when its window has listed a folder, so the front window is
// looked at every moment until it shows the folder with the first item selected.
class ShelfReveal final
{
    Q_DISABLE_COPY_MOVE(ShelfReveal)
public:
    // How long a folder's window is waited for before its items are left as the file manager
    // selected them, and how often it is looked at meanwhile.
    static constexpr Seconds kPatience = 15s;
    static constexpr Seconds kLookInterval = 100ms;

    // Asks the file manager to show files (one folder's); by default through the desktop.
    using ShowFiles = std::function<void(const QList<QUrl> &files)>;

    // With no bridge given, the desktop's at each look. GUI thread.
    explicit ShelfReveal(FileManagerBridge *bridge = nullptr, ShowFiles show = {});
    ~ShelfReveal();

    void reveal(const QList<QUrl> &files);
    // Waits until the looks queued so far have run and their answers were taken (tests).
    void waitForLooks();

private:
    struct Folder {
        QList<QUrl> files;
        QString path;
        QStringList names;
    };

    FileManagerBridge &bridge() const;
    // Shows the next folder waiting, unless one is still being waited on.
    void showNext();
    void look();
    void looked(bool done);
    // One look at the front window: true once the folder's items are selected, or cannot be.
    bool selectIfShown(const Folder &folder);

    FileManagerBridge *m_bridge;
    ShowFiles m_show;
    QList<Folder> m_waiting;
    std::optional<Folder> m_current; // the folder whose window is waited on
    Uptime m_giveUpAt = kDistantPast;
    QObject m_context; // what the next look lives no longer than
    ScheduledTask m_lookTask;
    MainThreadInbox m_inbox;
    // Last: its thread ends before the parts its work posts to go.
    SerialQueue m_queue{QStringLiteral("shelf.reveal")};
};

} // namespace qb
