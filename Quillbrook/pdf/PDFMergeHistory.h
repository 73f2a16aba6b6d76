#pragma once

#include "MergeSource.h"

#include <QList>
#include <optional>

namespace qb {

// The sources and page slots of a merge at one moment.
struct PDFMergeSnapshot {
    QList<MergeSource> sources;
    QList<MergePage> pages;
};

// The undo and redo stacks of a merge: the newest `limit` states before a change.
class PDFMergeHistory final
{
public:
    static constexpr int limit = 40;

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }

    // Before a change: keeps `current` as the state an undo returns to; forgets what was undone.
    void record(const PDFMergeSnapshot &current);
    // The state to go back to, `current` kept for redo; nothing when there is no step.
    std::optional<PDFMergeSnapshot> undo(const PDFMergeSnapshot &current);
    // The state to go forward to, `current` kept for undo; nothing when there is no step.
    std::optional<PDFMergeSnapshot> redo(const PDFMergeSnapshot &current);

private:
    QList<PDFMergeSnapshot> m_undo;
    QList<PDFMergeSnapshot> m_redo;
};

} // namespace qb
