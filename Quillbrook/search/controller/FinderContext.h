#pragma once

#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class FileManagerBridge;
class SerialQueue;
class WindowList;

// How quick search reads and drives the user's file manager through the desktop's file-manager
// bridge: the folder its front window shows and the items selected there, making that window
// show a folder, and revealing a file. Every bridge call may block on the file manager, so all
// of them run on the context's own serial queue. Paths keep the file system's bytes.
class FinderContext final
{
    Q_DISABLE_COPY_MOVE(FinderContext)
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.quicksearch.ax");
    // Between making the window show a folder and selecting the revealed file in it.
    static constexpr Seconds kRetargetDelay = 120ms;
    // A folder the window has just moved to lists its items a moment later, later still on a
    // busy machine: how long a reveal waits for the window to get there and list the file.
    static constexpr int kSelectPatienceMs = 3000;
    // Selected items read at most.
    static constexpr qsizetype kSelectionLimit = 4;

    struct State {
        std::optional<QString> folder;
        QStringList selection; // in the file manager's order
    };

    // With no bridge given, the desktop's own (fileManagerBridge()) at each call. GUI thread.
    // With no window list given, the desktop's own; the file managers' windows in it are those
    // of the file managers the program reads (isReadableFileManager).
    explicit FinderContext(FileManagerBridge *bridge = nullptr, WindowList *windows = nullptr);
    ~FinderContext();

    // The front window's folder. Blocks; never call it on the GUI thread.
    std::optional<QString> frontFolder();
    // When the front file manager is one the program cannot read: which one and what works
    // instead; "" otherwise. Blocks; never call it on the GUI thread.
    QString unsupportedReason();
    // Reads the front window's folder and, when asked, its selection; `completion` runs on the
    // context's own queue.
    void readFinderState(bool includeSelection, std::function<void(const State &)> completion);
    // Makes the front window show `folder` (GUI thread; done on the queue).
    void showFolder(const QString &folder);
    // Selects `file` in the file manager's front window as the panel's selection moves: at once
    // when `currentFolder` is its folder, otherwise after making that window show its folder,
    // waiting up to kSelectPatienceMs for it to get there and list the file. Never opens a window:
    // when the file manager cannot be driven, or the file is not listed, nothing is selected.
    // `completion` runs on the GUI thread once the file was selected. GUI thread.
    void revealFile(const QString &file, const std::optional<QString> &currentFolder, std::function<void()> completion);
    // The user asked to see `file` in the file manager: its front window shows it selected and
    // comes to the front. Only when no window of it can be driven, or its items cannot be
    // selected, is the desktop asked to show the file (org.freedesktop.FileManager1), which opens
    // a window. GUI thread.
    void showInFileManager(const QString &file);
    // Waits until the work queued so far has run (tests).
    void drain();

    // Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1).
    static void selectInFileViewer(const QString &file);

private:
    FileManagerBridge &bridge() const;
    void selectOnQueue(const QString &file, std::function<void()> completion);
    WindowList &windows() const;

    FileManagerBridge *m_bridge;
    WindowList *m_windows;
    MainThreadInbox m_inbox;
    ScheduledTask m_selectTask;
    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
