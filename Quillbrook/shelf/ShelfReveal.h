#pragma once

#include "MainThreadInbox.h"
#include "SerialQueue.h"

#include <QList>
#include <QUrl>
#include <chrono>

namespace qb {

class FileManagerBridge;

// Shows items in the file manager, each folder once with all of its items selected. Thunar
// answers a request to show several items with a window for each, so it is given each folder's
// first item alone, and the window it opens then selects the others through its interface tree.
// Folders are shown one after the other: each window is driven while it is the front one.
class ShelfReveal final
{
public:
    // How long a folder's window is waited for before its items are left as the file manager
    // selected them.
    static constexpr std::chrono::milliseconds kPatience{15000};

    // With no bridge given, the desktop's at each call. GUI thread.
    explicit ShelfReveal(FileManagerBridge *bridge = nullptr);

    void reveal(const QList<QUrl> &files);

private:
    FileManagerBridge &bridge() const;
    // Once the front window shows `folder` with the first of `names` selected, selects them all.
    void selectWhenShown(const QString &folder, const QStringList &names);

    FileManagerBridge *m_bridge;
    MainThreadInbox m_inbox;
    SerialQueue m_queue{QStringLiteral("shelf.reveal")};
};

} // namespace qb
