#pragma once

#include "ActiveDialog.h"
#include "CoverModel.h"
#include "MainThreadInbox.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SerialQueue;

enum class NavigationResult {
    moved, // the dialog shows the folder (checked in its tree)
    notMoved, // typed twice, and the dialog still shows another folder
    blocked, // a message box of the program stands in front of the dialog
    noField, // the dialog offers no field to type a location into
    refused, // the folder is not an absolute path
};

// Moves another program's Open or Save dialog to a folder as a user would: its location field
// takes the folder and the dialog is told to go there, then its tree is read until it shows the
// folder (once more when it does not; see moveFileDialog). The cover lies over the dialog
// meanwhile. The steps block on the program, so they run on the navigator's own queue.
class DialogNavigator final : public QObject
{
    Q_OBJECT
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.brisknav.navigate");
    // How long one request to the dialog's program may wait while it is driven.
    static constexpr std::chrono::milliseconds kTimeout{1500};

    explicit DialogNavigator(QObject *parent = nullptr);
    ~DialogNavigator() override;

    CoverModel &cover() { return m_cover; }
    // GUI thread; `done` runs on the GUI thread. The caller keeps two navigations apart.
    void navigate(const QString &folder, const ActiveDialog &dialog, std::function<void(NavigationResult)> done);
    // GUI thread: the tracked dialog went or another took its place; what was found of it is let go.
    void forgetDialog();
    // Waits until the navigations queued so far have run their steps (tests).
    void drain();

private:
    // The dialog as found with the navigator's own patience, for the window detection tracks,
    // and what its moves found of it.
    struct Found {
        AXElementRef tracked; // the window as detection gave it
        FileDialog dialog;
        FileDialogParts parts;
    };
    FileDialog dialogFor(const FileDialog &tracked, qint64 pid);

    CoverModel m_cover;
    std::optional<Found> m_found; // navigator queue only
    MainThreadInbox m_inbox;
    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
