#pragma once

#include <QStyledItemDelegate>

namespace qb {

class PDFMergeModel;
class PageGridView;

// Draws one page cell: the page's sheet (thumbnail, or "Trang trắng") turned by its rotation,
// the selection, the insertion marker while a drag hovers it, the hover buttons, the number
// pill with the source colour and rotation, and the source label.
class PageCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PageCellDelegate(PDFMergeModel &model, PageGridView &view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The cell's whole height for a thumbnail size.
    static int cellHeight(qreal thumbSize);
    // The end drop zone, drawn by the grid after the last cell while a page is dragged.
    static void paintEndZone(QPainter &painter, const QRect &rect, qreal thumbSize, bool targeted);

private:
    PDFMergeModel &m_model;
    PageGridView &m_view;
};

} // namespace qb
