/*
 * Runs the calls to the file manager bridge on one serial queue, so they reach it one at a time
 * and in the order they were queued. Reads either block the caller until the queue has answered or
 * hand their result to a completion. Selecting a file is a retry loop on that queue, and work
 * queued behind it waits until it ends. Steps that belong to the GUI thread, such as a reveal's
 * completion, are posted back through the inbox.
 */
#include "FinderContext.h"

#include "FileManagerBridge.h"
#include "FileManagerPrograms.h"
#include "FileReveal.h"
#include "IndexPaths.h"
#include "Runtime.h"
#include "SerialQueue.h"
#include "WindowList.h"

#include <QDeadlineTimer>
#include <QThread>

namespace qb {
namespace {

// "/home/a.txt" gives "/home"; "/a.txt", with its slash at 0, and a name without a slash both give
// "/".
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Selects `file` in the front window once that window shows its folder and lists it.
bool selectWhenListed(FileManagerBridge &fileManager, const QString &file)
{
    if (!fileManager.unavailableReason().isEmpty())
        return false;
    // The deadline is tested after an attempt, so the file is tried at least once; with 50 ms
    // pauses that makes some 60 attempts at most, fewer when the bridge is slow.
    const QDeadlineTimer deadline(FinderContext::kSelectPatienceMs);
    // A busy file manager may reach the folder after the move stopped waiting for it. Once it
    // was there, another folder means the user took the window elsewhere: leave it.
    bool reached = false;
    for (;;) {
        if (fileManager.currentFolder() == parentOf(file)) {
            reached = true;
            if (fileManager.selectItem(nameOf(file)))
                return true;
        } else if (reached) {
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

} // namespace

FinderContext::FinderContext(FileManagerBridge *bridge, WindowList *windows)
    : m_bridge(bridge)
    , m_windows(windows)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

// Defined here, where SerialQueue is a complete type, as the unique_ptr needs to delete it.
FinderContext::~FinderContext() = default;

FileManagerBridge &FinderContext::bridge() const
{
    return m_bridge ? *m_bridge : fileManagerBridge();
}

WindowList &FinderContext::windows() const
{
    return m_windows ? *m_windows : windowList();
}

std::optional<QString> FinderContext::frontFolder()
{
    std::optional<QString> folder;
    // Capturing the local by reference holds only because sync returns after the work has run.
    // Called from the queue itself, it would wait for its own end.
    m_queue->sync([this, &folder] { folder = bridge().currentFolder(); });
    return folder;
}

QString FinderContext::unsupportedReason()
{
    QString reason;
    m_queue->sync([this, &reason] { reason = bridge().unsupportedReason(); });
    return reason;
}

void FinderContext::readFinderState(bool includeSelection, std::function<void(const State &)> completion)
{
    m_queue->async([this, includeSelection, completion = std::move(completion)] {
        State state;
        state.folder = bridge().currentFolder();
        if (includeSelection)
            state.selection = bridge().selection().mid(0, kSelectionLimit);
        completion(state);
    });
}

void FinderContext::showFolder(const QString &folder)
{
    m_queue->async([this, folder] { bridge().goToFolder(folder); });
}

void FinderContext::revealFile(const QString &file, const std::optional<QString> &currentFolder,
                               std::function<void()> completion)
{
    // Drops a selection still waiting out its delay, so an earlier file isn't selected after this
    // one. One already on the queue runs to its end.
    m_selectTask.cancel();
    const QString folder = parentOf(file);
    // An unknown folder never equals a path, so it takes the longer way through goToFolder.
    if (currentFolder == folder) {
        selectOnQueue(file, std::move(completion));
        return;
    }
    m_queue->async([this, folder] {
        if (bridge().unavailableReason().isEmpty())
            bridge().goToFolder(folder);
    });
    m_selectTask.start(scheduler(), kRetargetDelay, nullptr,
                       [this, file, completion = std::move(completion)] { selectOnQueue(file, completion); });
}

void FinderContext::selectOnQueue(const QString &file, std::function<void()> completion)
{
    m_queue->async([this, file, completion = std::move(completion), inbox = m_inbox.sender()] {
        // A file that couldn't be selected ends here without a word to the caller; the completion
        // stands for success only.
        if (!selectWhenListed(bridge(), file) || !completion)
            return;
        inbox.post([completion] { completion(); });
    });
}

void FinderContext::showInFileManager(const QString &file)
{
    m_selectTask.cancel();
    m_queue->async([this, file, inbox = m_inbox.sender()] {
        FileManagerBridge &fileManager = bridge();
        const std::optional<QString> shown
            = fileManager.unavailableReason().isEmpty() ? fileManager.currentFolder() : std::nullopt;
        if (!shown || !fileManager.selectsItems()) {
            // No window of the file manager that can be driven, or none that selects (Nautilus):
            // the desktop shows the file, in a window of its own.
            inbox.post([file] { selectInFileViewer(file); });
            return;
        }
        const QString folder = parentOf(file);
        if (*shown != folder)
            fileManager.goToFolder(folder);
        // No delay is needed after goToFolder, since this call waits for the folder itself. Its
        // result is ignored: the window is raised even when the file was not found in it.
        selectWhenListed(fileManager, file);
        // The window the bridge drove is the front one of the file managers' in the stacking order.
        std::optional<DesktopWindowId> front;
        for (const DesktopWindow &window : windows().windows()) {
            // The first match is kept even if minimized, and the first one not minimized replaces
            // it. With A minimized ahead of an open B, B is activated; with A alone, A is.
            if (isReadableFileManager(window.program) && (!front || !window.minimized)) {
                front = window.id;
                if (!window.minimized)
                    break;
            }
        }
        if (front) {
            [[maybe_unused]] auto activated = windows().activate(*front);
        }
    });
}

void FinderContext::drain()
{
    m_queue->drain();
}

void FinderContext::selectInFileViewer(const QString &file)
{
    revealFiles({fileUrl(file)});
}

} // namespace qb
