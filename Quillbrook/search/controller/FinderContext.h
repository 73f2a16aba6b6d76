#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SerialQueue;

// How quick search reads and drives the user's file manager: the folder its front window shows
// and the items selected there, making that window show a folder, and revealing a file.
// Paths keep the file system's bytes (see pathFromBytes).
class FinderContext final
{
    Q_DISABLE_COPY_MOVE(FinderContext)
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.quicksearch.ax");
    // Between making the window show a folder and selecting the revealed file in it.
    static constexpr double kRetargetDelay = 0.12;

    struct State {
        std::optional<QString> folder;
        QStringList selection; // at most four paths, in the file manager's order
    };

    FinderContext();
    ~FinderContext();

    // The front window's folder. Blocks; never call it on the GUI thread.
    std::optional<QString> frontFolder();
    // Reads the front window's folder and, when asked, its selection; `completion` runs on the
    // context's own queue.
    void readFinderState(bool includeSelection, std::function<void(const State &)> completion);
    // Makes the front window show `folder` (GUI thread).
    void showFolder(const QString &folder);
    // Selects `file` in the file manager: at once when `currentFolder` is its folder, otherwise
    // after making the front window show that folder. `completion` runs on the GUI thread once
    // the file was selected (GUI thread).
    void revealFile(const QString &file, const std::optional<QString> &currentFolder, std::function<void()> completion);
    // Forgets what was cached about the front window (any thread).
    void clearCache();
    // Waits until the reads queued so far have run (tests).
    void drain();

    // Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1).
    static void selectInFileViewer(const QString &file);

private:
    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
