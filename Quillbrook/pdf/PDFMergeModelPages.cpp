/*
 * Picks the page ids each command works on and passes them to m_document. Rotating and reversing
 * take m_selection.idsOrAll(), while duplicating, deleting and moving to an edge take the plain
 * ids(). A drag is a single id in m_draggingID, which the drop uses up.
 */
#include "PDFMergeModel.h"

namespace qb {

void PDFMergeModel::clickPage(const QUuid &id, ClickModifiers modifiers)
{
    m_selection.click(id, modifiers);
    if (const int row = pageList().rowOf(id); row >= 0)
        setPreviewPage(row);
}

void PDFMergeModel::rotatePages(int degrees, const std::optional<QSet<QUuid>> &ids)
{
    m_document.rotatePages(ids.value_or(m_selection.idsOrAll()), degrees);
}

void PDFMergeModel::duplicatePages(const std::optional<QSet<QUuid>> &ids)
{
    const QSet<QUuid> copies = m_document.duplicatePages(ids.value_or(m_selection.ids()));
    if (!copies.isEmpty())
        m_selection.set(copies);
}

void PDFMergeModel::deletePages(const std::optional<QSet<QUuid>> &ids)
{
    m_document.deletePages(ids.value_or(m_selection.ids()));
}

void PDFMergeModel::insertBlankPage()
{
    const QList<MergePage> &pages = m_document.pages();
    // Walks back to just after the last selected page: with 5 pages and rows 1 and 3 selected, row
    // stops at 4. With nothing selected it reaches 0, read below as the end.
    qsizetype row = pages.size();
    while (row > 0 && !m_selection.contains(pages[row - 1].id))
        --row;
    m_selection.set({m_document.insertBlankPage(int(row == 0 ? pages.size() : row))});
}

void PDFMergeModel::reverseOrder()
{
    m_document.reversePages(m_selection.idsOrAll());
}

void PDFMergeModel::moveSelected(bool toStart)
{
    m_document.movePagesToEdge(m_selection.ids(), toStart);
}

void PDFMergeModel::moveDraggedPages(const QUuid &target)
{
    if (m_draggingID.isNull())
        return;
    // Cleared before the move, so handlers of draggingIDChanged already see no drag.
    const QUuid dragged = std::exchange(m_draggingID, QUuid());
    emit draggingIDChanged();
    const QSet<QUuid> moving = m_selection.contains(dragged) ? m_selection.ids() : QSet<QUuid>{dragged};
    m_document.movePagesBefore(moving, target);
}

void PDFMergeModel::clearAll()
{
    m_document.clear();
    m_thumbnails.removeAll();
}

} // namespace qb
