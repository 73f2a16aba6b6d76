#pragma once

#include <QListView>
#include <QUuid>

namespace qb {

class PDFMergeModel;

// The page grid: one page cell per slot of the page list, in adaptive columns, built lazily
// by the list view. Clicks select through the model (Ctrl toggles, Shift extends); a cell's
// hover buttons act on that page alone; dragging pages reorders them. A page drag is tracked by
// the model's draggingID, never by the dragged data: drops are accepted only while it is set.
class PageGridView final : public QListView
{
    Q_OBJECT
public:
    explicit PageGridView(PDFMergeModel &model, QWidget *parent = nullptr);

    // View state the cells draw.
    QModelIndex hoveredIndex() const { return m_hovered; }
    QModelIndex dropTargetIndex() const { return m_dropTarget; }
    bool endZoneTargeted() const { return m_endTargeted; }
    // Where the "Thả vào cuối" zone stands while a page is dragged: the grid position after the
    // last cell. Empty when no page is dragged.
    QRect endZoneRect() const;
    // The hover buttons of a cell, left to right: rotate left, rotate right, duplicate, delete.
    static QList<QRect> hoverButtonRects(const QRect &cell, qreal thumbSize);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QUuid idAt(const QModelIndex &index) const;
    int hoverButtonAt(const QModelIndex &index, const QPoint &pos) const;
    void runHoverButton(int button, const QUuid &id);
    void setHovered(const QModelIndex &index);
    void beginDrag(const QModelIndex &index);
    bool updateDropTarget(const QPoint &pos); // false when the point takes no drop
    void clearDropTarget();
    void relayout();

    PDFMergeModel &m_model;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_dropTarget;
    bool m_endTargeted = false;
    QPersistentModelIndex m_pressed;
    QPoint m_pressAt;
    int m_pressedButton = -1;
};

} // namespace qb
