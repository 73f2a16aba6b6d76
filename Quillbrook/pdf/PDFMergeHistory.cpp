/*
 * Keeps whole snapshots on two stacks; undo and redo take one off its stack and put the caller's
 * present state on the other.
 */
#include "PDFMergeHistory.h"

namespace qb {

void PDFMergeHistory::record(const PDFMergeSnapshot &current)
{
    m_undo.append(current);
    while (m_undo.size() > limit)
        m_undo.removeFirst();
    m_redo.clear();
}

std::optional<PDFMergeSnapshot> PDFMergeHistory::undo(const PDFMergeSnapshot &current)
{
    if (m_undo.isEmpty())
        return std::nullopt;
    m_redo.append(current);
    return m_undo.takeLast();
}

std::optional<PDFMergeSnapshot> PDFMergeHistory::redo(const PDFMergeSnapshot &current)
{
    if (m_redo.isEmpty())
        return std::nullopt;
    // No trimming needed: steps only change stacks, so both together stay within `limit`.
    m_undo.append(current);
    return m_redo.takeLast();
}

} // namespace qb
