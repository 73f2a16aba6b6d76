#pragma once

#include "Clock.h"
#include "FileDialogs.h"

#include <QList>
#include <QMutex>
#include <chrono>
#include <optional>

namespace qb {

// Finds the Open or Save dialog in the focused window of a program, through its interface tree.
// Strict: a GTK file chooser, or a Qt dialog with its "File name:" field. Extended, besides: a
// dialog-like window (a dialog role, or a default button) holding a file view, a drop-down, a text
// field and a default button, whatever its language. Verdicts per window are kept a while, so
// the controller's poll does not walk the same tree again and again.
class DialogDetector final
{
    Q_DISABLE_COPY_MOVE(DialogDetector)
public:
    static constexpr int kCacheLimit = 40;
    static constexpr Seconds kDialogLifetime = 10s; // a dialog's verdict
    static constexpr Seconds kOtherLifetime = 1.5s; // any other window's
    static constexpr int kWalkLimit = 350; // elements looked at per window
    static constexpr int kWalkDepth = 9; // deepest level looked at

    DialogDetector() = default;

    // Any thread; blocks on the program (up to its elements' time-out per request).
    std::optional<FileDialog> findDialog(const AXElementRef &application, bool extended);
    // The same for the program `pid`, up to `timeout` per request. Its tree is kept from one look
    // to the next, since finding it asks the desktop about its programs one by one; it is found
    // again when the kept one names no focused window. `hasTree`: the program shows a tree at all.
    std::optional<FileDialog> findDialogOf(qint64 pid, std::chrono::milliseconds timeout, bool extended,
                                           bool &hasTree);
    // Through the cache; the `extended` flag is not part of it.
    std::optional<FileDialog> isFileDialog(const AXElementRef &window, bool extended);
    // The walk itself, uncached.
    static std::optional<FileDialog> looksLikeDialog(const AXElementRef &window, bool extended);

    int cacheSize() const;

private:
    struct CacheEntry {
        AXElementRef element;
        std::optional<FileDialog> verdict;
        Uptime time{}; // when the walk began
    };
    mutable QMutex m_lock; // never held across a call to the program
    std::pair<qint64, AXElementRef> m_application; // the program last looked at, and its tree
    QList<CacheEntry> m_cache; // oldest first
};

} // namespace qb
