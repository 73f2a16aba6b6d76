#include "DialogNavigator.h"

#include "DesktopElements.h"
#include "FinderBridge.h"
#include "SerialQueue.h"
#include "WindowList.h"

namespace qb {
namespace {

NavigationResult resultOf(FileDialogMove move)
{
    switch (move) {
    case FileDialogMove::moved: return NavigationResult::moved;
    case FileDialogMove::notMoved: return NavigationResult::notMoved;
    case FileDialogMove::blocked: return NavigationResult::blocked;
    case FileDialogMove::noField: return NavigationResult::noField;
    }
    return NavigationResult::notMoved;
}

} // namespace

DialogNavigator::DialogNavigator(QObject *parent)
    : QObject(parent)
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

DialogNavigator::~DialogNavigator() = default;

void DialogNavigator::navigate(const QString &path, const ActiveDialog &dialog,
                               std::function<void(NavigationResult)> done)
{
    // What reaches the other program's field is a location: never a relative or empty one.
    const QString folder = path.startsWith(QLatin1Char('/')) ? FinderBridge::normalizedPath(path) : QString();
    if (folder.isEmpty()) {
        done(NavigationResult::refused);
        return;
    }
    if (dialog.frame)
        m_cover.show(FinderBridge::folderName(folder), folder, *dialog.frame);
    // The user sees the dialog come forward; its tree takes the location either way.
    if (dialog.window && windowList().activeWindow() != dialog.window)
        (void)windowList().activate(dialog.window);
    m_queue->async([folder, fileDialog = dialog.dialog, pid = dialog.pid, done = std::move(done),
                    sender = m_inbox.sender(), this] {
        const FileDialog target = dialogFor(fileDialog, pid);
        // The move is over for the user once the dialog shows the folder; a Save dialog's name
        // is put back after that while the cover is already gone.
        const auto finish = [this, done, sender](NavigationResult result) {
            sender.post([this, done, result] {
                m_cover.hide();
                done(result);
            });
        };
        bool reported = false;
        const FileDialogMove move = moveFileDialog(
            target, folder,
            [&] {
                reported = true;
                finish(NavigationResult::moved);
            },
            m_found ? &m_found->parts : nullptr);
        if (!reported)
            finish(resultOf(move));
    });
}

// The tracked elements wait only as long as detection does; a busy program needs more patience
// while it is driven, so the dialog is read again with the navigator's own. That read asks the
// desktop for every program and walks the dialog's windows, 20 to 50 ms of each move: it is kept
// for the next moves while the same window is tracked and still shows.
FileDialog DialogNavigator::dialogFor(const FileDialog &tracked, qint64 pid)
{
    if (m_found && axEqual(m_found->tracked, tracked.window)
        && axBool(m_found->dialog.window, ax::showing).value_or(false))
        return m_found->dialog;
    m_found.reset();
    if (const AXElementRef application = desktopElements().application(pid, kTimeout))
        if (std::optional<FileDialog> fresh = findFileDialog(application)) {
            m_found = Found{tracked.window, *fresh};
            return *fresh;
        }
    return tracked;
}

void DialogNavigator::forgetDialog()
{
    // Let go on the queue that holds it: the last reference to an element leaves the desktop
    // layer's cache, which may wait for its lock.
    m_queue->async([this] { m_found.reset(); });
}

void DialogNavigator::drain()
{
    m_queue->drain();
}

} // namespace qb

#include "moc_DialogNavigator.cpp"
