/*
 * Decides whether a program's focused window is an Open or Save dialog, and returns that window
 * together with the chooser or text field that gave it away. Both finding methods end in
 * isFileDialog, which answers from the verdict cache or runs looksLikeDialog; that walk hands each
 * element to look, which gathers the evidence in a Walk. One mutex guards the cache and the kept
 * application tree. It is released before a tree is asked for or walked, so two threads may judge
 * the same window at once.
 */
#include "DialogDetector.h"

#include "DesktopElements.h"
#include "Runtime.h"

#include <QQueue>

namespace qb {
namespace {

const QString kFileChooser = QStringLiteral("file chooser");
const QString kDialog = QStringLiteral("dialog");
const QString kText = QStringLiteral("text");

bool isDialogRole(const QString &roleName)
{
    return roleName == kDialog || roleName == kFileChooser;
}

// What a bounded walk of a window's tree saw.
struct Walk {
    AXElementRef gtkChooser; // a file chooser widget inside the window
    AXElementRef qtNameField; // Qt's "File name:" field
    AXElementRef textField; // the first text field
    bool fileView = false;
    bool dropDown = false;
    bool defaultButton = false;
};

// Adds what one element shows to `walk`. Flags are set and never cleared, so evidence from
// different branches of the tree adds up.
void look(const AXElementRef &element, const AXElementRef &window, Walk &walk)
{
    // An element without a role name reads as an empty string, which matches no branch and so adds
    // nothing.
    const QString roleName = axString(element, ax::roleName).value_or(QString());
    if (roleName == kFileChooser && !axEqual(element, window))
        walk.gtkChooser = element;
    else if (roleName == kText) {
        // The walk goes level by level, so the field kept here is one of the shallowest; later
        // ones do not replace it.
        if (!walk.textField)
            walk.textField = element;
        // Qt names the field after the label beside it, in English only.
        if (!walk.qtNameField && axString(element, ax::title) == QStringLiteral("File name:"))
            walk.qtNameField = element;
    } else if (roleName == QLatin1String("table") || roleName == QLatin1String("tree table")
               || roleName == QLatin1String("tree") || roleName == QLatin1String("list"))
        walk.fileView = true;
    else if (roleName == QLatin1String("combo box"))
        walk.dropDown = true;
    else if (roleName == QLatin1String("push button") && axBool(element, ax::isDefault).value_or(false))
        walk.defaultButton = true;
}

} // namespace

std::optional<FileDialog> DialogDetector::findDialog(const AXElementRef &application, bool extended)
{
    const std::optional<AXElementRef> window = axElement(application, ax::focusedWindow);
    if (!window)
        return std::nullopt;
    return isFileDialog(*window, extended);
}

std::optional<FileDialog> DialogDetector::findDialogOf(qint64 pid, std::chrono::milliseconds timeout, bool extended,
                                                      bool &hasTree)
{
    AXElementRef application;
    {
        // Copied out under the lock so that the request below runs without it. Another pid than
        // the last leaves `application` null and leads to a new lookup.
        QMutexLocker lock(&m_lock);
        if (m_application.first == pid)
            application = m_application.second;
    }
    std::optional<AXElementRef> window = application ? axElement(application, ax::focusedWindow) : std::nullopt;
    // A null result is stored as well; the next call for this pid then finds nothing kept and
    // looks the program up again.
    if (!window) {
        application = desktopElements().application(pid, timeout);
        {
            QMutexLocker lock(&m_lock);
            m_application = {pid, application};
        }
        window = application ? axElement(application, ax::focusedWindow) : std::nullopt;
    }
    // Stays true when the program has a tree but no focused window, so the caller can tell that
    // from a program without a tree.
    hasTree = application != nullptr;
    return window ? isFileDialog(*window, extended) : std::nullopt;
}

std::optional<FileDialog> DialogDetector::isFileDialog(const AXElementRef &window, bool extended)
{
    const Uptime now = clock().uptime();
    {
        QMutexLocker lock(&m_lock);
        // Expired entries go before the search, so a match below is still current. Two seconds
        // after its walk, a window judged no dialog is dropped (2 > 1.5) and walked again, while a
        // dialog's verdict would stay.
        m_cache.removeIf([now](const CacheEntry &entry) {
            return now - entry.time > (entry.verdict ? kDialogLifetime : kOtherLifetime);
        });
        for (const CacheEntry &entry : std::as_const(m_cache))
            if (axEqual(entry.element, window))
                return entry.verdict;
    }
    // Walked without the lock, as the program may take long to answer. If another thread adds the
    // same window meanwhile, the entry appended first is the one found later.
    const std::optional<FileDialog> verdict = looksLikeDialog(window, extended);
    QMutexLocker lock(&m_lock);
    m_cache.append({window, verdict, now});
    while (m_cache.size() > kCacheLimit)
        m_cache.removeFirst();
    return verdict;
}

std::optional<FileDialog> DialogDetector::looksLikeDialog(const AXElementRef &window, bool extended)
{
    if (!window)
        return std::nullopt;
    const bool dialogWindow = isDialogRole(axString(window, ax::roleName).value_or(QString()));
    Walk walk;
    QQueue<std::pair<AXElementRef, int>> queue;
    queue.enqueue({window, 0});
    for (int looked = 0; looked < kWalkLimit && !queue.isEmpty(); ++looked) {
        // The window has depth 0. An element at depth 9 is still looked at, but its children are
        // not queued.
        const auto [element, depth] = queue.dequeue();
        look(element, window, walk);
        // Tested after each element, so the walk ends at the first proof. A GTK chooser counts in
        // a window of any role, while Qt's name field also needs the window itself to have a
        // dialog role.
        if (walk.gtkChooser)
            return FileDialog{FileDialog::Kind::gtk, window, walk.gtkChooser};
        if (walk.qtNameField && dialogWindow)
            return FileDialog{FileDialog::Kind::qt, window, walk.qtNameField};
        // A file view is seen, but its rows are not read: a big folder has thousands.
        if (depth < kWalkDepth && !axIsCrowded(element))
            for (const AXElementRef &child : axElements(element, ax::children))
                queue.enqueue({child, depth + 1});
    }
    // A file dialog in a language or toolkit the strict rules do not know: typed into through
    // its text field and accepted with its default button, as a Qt dialog is.
    if (extended && (dialogWindow || walk.defaultButton) && walk.fileView && walk.dropDown && walk.defaultButton
        && walk.textField)
        return FileDialog{FileDialog::Kind::qt, window, walk.textField};
    return std::nullopt;
}

int DialogDetector::cacheSize() const
{
    QMutexLocker lock(&m_lock);
    return int(m_cache.size());
}

} // namespace qb
