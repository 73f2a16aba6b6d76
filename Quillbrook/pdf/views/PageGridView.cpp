/*
 * Lays out the page cells and turns mouse and drag events over them into calls on the merge model.
 * A press records the cell, the point and any hover button under it; the following move or release
 * decides between a drag, a button action and a click. During a drag the model holds the dragged
 * page's id, while the view tracks the cell or end zone under the pointer for painting. Model
 * calls receive page ids instead of rows, looked up by idAt().
 */
#include "PageGridView.h"

#include "Localized.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "PageCellDelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

namespace qb {

PageGridView::PageGridView(PDFMergeModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setModel(&model.pageList());
    // The delegate gets the view as well as the model because the hovered cell and the drop target
    // are kept here.
    setItemDelegate(new PageCellDelegate(model, *this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // One pass: a layout in batches shrinks the scroll range until the last batch, which pulls
    // the view up after every edit of a long document and leaves the later cells unpainted.
    // Cells are still drawn only as they come into view.
    setLayoutMode(QListView::SinglePass);
    // Selected pages are kept in the model's own selection object, so the list view's selection
    // stays off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The built-in drag is off because mouseMoveEvent() starts the drag itself, after ruling out a
    // press on a hover button.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Without tracking, moves arrive only while a button is held, and the hover state would not
    // follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A bar that came and went would change the viewport's width, and with it the columns computed
    // in relayout().
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportMargins(10, 10, 10, 10);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

    connect(&m_model, &PDFMergeModel::thumbSizeChanged, this, &PageGridView::relayout);
    connect(&m_model, &PDFMergeModel::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    connect(&m_model, &PDFMergeModel::draggingIDChanged, viewport(), qOverload<>(&QWidget::update));
    relayout();
}

void PageGridView::relayout()
{
    const qreal t = m_model.thumbSize();
    const MergeViewState::GridColumns columns = MergeViewState::gridColumns(viewport()->width() - 16, t);
    const QSize grid(int(columns.width) + int(MergeViewState::gridColumnSpacing),
                     PageCellDelegate::cellHeight(t) + int(MergeViewState::gridRowSpacing));
    // setGridSize() schedules a layout by itself; when the size is unchanged, the layout still has
    // to be asked for.
    if (gridSize() != grid)
        setGridSize(grid);
    else
        scheduleDelayedItemsLayout();
}

void PageGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    relayout();
}

// The zone is the last cell's rectangle moved one grid step right, or put under the first column
// when that would pass the viewport's edge. With a 600 wide viewport, a 150 wide grid and a last
// cell 150 wide at x 450, the moved cell would end at 749, so the zone starts the next row. The
// empty result without a drag is what makes paintEvent() and updateDropTarget() skip the zone.
QRect PageGridView::endZoneRect() const
{
    const int count = model()->rowCount();
    if (m_model.draggingID().isNull() || count == 0)
        return {};
    const QRect last = visualRect(model()->index(count - 1, 0));
    const QSize grid = gridSize();
    QRect next = last.translated(grid.width(), 0);
    if (next.right() > viewport()->width())
        next = QRect(visualRect(model()->index(0, 0)).left(), last.top() + grid.height(), last.width(), last.height());
    return next;
}

// Places four 20 pixel squares with 3 pixel gaps, counted back from the right edge of the centred
// thumbnail width. For a cell at 0,0 that is 160 wide and t = 140, right is 79 + 0.5 + 70 - 6 =
// 143.5, so the squares start at x 54, 77, 100 and 123, with their top at 12.
QList<QRect> PageGridView::hoverButtonRects(const QRect &cell, qreal t)
{
    const qreal right = cell.center().x() + 0.5 + t / 2 - 2 - 4;
    const qreal top = cell.top() + 6 + 2 + 4;
    QList<QRect> rects;
    for (int i = 0; i < 4; ++i)
        rects.append(QRect(int(right - (4 - i) * 20 - (3 - i) * 3), int(top), 20, 20));
    return rects;
}

// Gives a null id for an invalid index or a row beyond the page list, so callers can pass the
// result of indexAt() unchecked and test the id.
QUuid PageGridView::idAt(const QModelIndex &index) const
{
    const QList<MergePage> &pages = m_model.document().pages();
    return index.isValid() && index.row() < pages.size() ? pages[index.row()].id : QUuid();
}

// Returns the position in hoverButtonRects(), or -1. Only the hovered cell can answer, and none
// does during a drag.
int PageGridView::hoverButtonAt(const QModelIndex &index, const QPoint &pos) const
{
    if (!index.isValid() || index != m_hovered || !m_model.draggingID().isNull())
        return -1;
    const QList<QRect> rects = hoverButtonRects(visualRect(index), m_model.thumbSize());
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos))
            return i;
    return -1;
}

// The case numbers are positions in hoverButtonRects(), so a change of order there must be made
// here too. Passing a set of one page keeps the action off the rest of the selection.
void PageGridView::runHoverButton(int button, const QUuid &id)
{
    const QSet<QUuid> one{id};
    switch (button) {
    case 0: m_model.rotatePages(-90, one); break;
    case 1: m_model.rotatePages(90, one); break;
    case 2: m_model.duplicatePages(one); break;
    case 3: m_model.deletePages(one); break;
    default: break;
    }
}

void PageGridView::setHovered(const QModelIndex &index)
{
    if (m_hovered == index)
        return;
    m_hovered = index;
    // A drag that ended outside every drop target is forgotten once the pointer crosses a
    // cell's edge with the buttons up.
    if (!m_model.draggingID().isNull() && QApplication::mouseButtons() == Qt::NoButton)
        m_model.setDraggingID({});
    viewport()->update();
}

void PageGridView::leaveEvent(QEvent *event)
{
    setHovered({});
    QListView::leaveEvent(event);
}

void PageGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Must come before hoverButtonAt(), which answers for the hovered cell only; a press may
    // arrive without a move before it.
    setHovered(index);
    m_pressed = index;
    m_pressAt = pos;
    m_pressedButton = hoverButtonAt(index, pos);
    if (!index.isValid()) {
        // The empty background clears the selection, nothing else.
        m_model.selection().set({});
        return;
    }
}

void PageGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        setHovered(indexAt(pos));
        return;
    }
    if (m_pressed.isValid() && m_pressedButton < 0
        && (pos - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        const QModelIndex index = m_pressed;
        // Forgotten before the drag starts, because beginDrag() blocks until the drag ends: a
        // release handled afterwards must not count as a click, nor a further move start a second
        // drag.
        m_pressed = QModelIndex();
        beginDrag(index);
    }
}

void PageGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pressedButton >= 0) {
        // The button acts only if the pointer is still on it; sliding off before letting go
        // cancels it.
        if (hoverButtonAt(indexAt(pos), pos) == m_pressedButton)
            runHoverButton(m_pressedButton, idAt(m_pressed));
    } else if (m_pressed.isValid() && event->button() == Qt::LeftButton) {
        // A click, not the start of a drag (which leaves the selection as it is).
        ClickModifiers modifiers;
        if (event->modifiers() & Qt::ShiftModifier)
            modifiers |= ClickModifier::shift;
        if (event->modifiers() & Qt::ControlModifier)
            modifiers |= ClickModifier::command;
        m_model.clickPage(idAt(m_pressed), modifiers);
    }
    m_pressed = QModelIndex();
    m_pressedButton = -1;
}

void PageGridView::beginDrag(const QModelIndex &index)
{
    const QUuid id = idAt(index);
    if (id.isNull())
        return;
    // Has to be set before exec(), which runs the whole drag: the drag handlers refuse events
    // while the id is null. The text added below only satisfies their hasText() check; it is not
    // read back.
    m_model.setDraggingID(id);
    auto *data = new QMimeData;
    data->setText(id.toString(QUuid::WithoutBraces));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

// A cell takes precedence over the end zone, which counts only where no cell lies. The repaint is
// limited to real changes, since move events come in quick succession.
bool PageGridView::updateDropTarget(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    const QRect end = endZoneRect();
    const bool onEnd = !index.isValid() && end.isValid() && end.contains(pos);
    if (m_dropTarget != index || m_endTargeted != onEnd) {
        m_dropTarget = index;
        m_endTargeted = onEnd;
        viewport()->update();
    }
    return index.isValid() || onEnd;
}

void PageGridView::clearDropTarget()
{
    m_dropTarget = QModelIndex();
    m_endTargeted = false;
    viewport()->update();
}

void PageGridView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a page drag of this grid: text dragged in from elsewhere is refused.
    if (m_model.draggingID().isNull() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The result is ignored on purpose of the protocol: Qt sends no move events after a refused
    // enter, so a drag entering over a gap must still be accepted here.
    updateDropTarget(event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void PageGridView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_model.draggingID().isNull() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    if (updateDropTarget(event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PageGridView::dragLeaveEvent(QDragLeaveEvent *)
{
    clearDropTarget();
}

void PageGridView::dropEvent(QDropEvent *event)
{
    // The target is computed again at the drop point instead of relying on the last move event.
    if (m_model.draggingID().isNull() || !updateDropTarget(event->position().toPoint())) {
        clearDropTarget();
        event->ignore();
        return;
    }
    // Read before clearDropTarget(), which resets both members. A null id stands for the end zone.
    const QUuid target = m_endTargeted ? QUuid() : idAt(m_dropTarget);
    clearDropTarget();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_model.moveDraggedPages(target);
}

void PageGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const QUuid id = idAt(indexAt(event->pos()));
    if (id.isNull())
        return;
    // The whole selection when the page is part of it, otherwise this page alone.
    const QSet<QUuid> targets = m_model.selection().contains(id) ? m_model.selection().ids() : QSet<QUuid>{id};
    // The actions capture page ids by value, so they stay tied to the same pages rather than to
    // rows.
    PDFMergeModel *m = &m_model;
    QMenu menu(this);
    menu.addAction(localized(QStringLiteral("Xoay trái 90°")), this, [m, targets] { m->rotatePages(-90, targets); });
    menu.addAction(localized(QStringLiteral("Xoay phải 90°")), this, [m, targets] { m->rotatePages(90, targets); });
    menu.addAction(localized(QStringLiteral("Xoay 180°")), this, [m, targets] { m->rotatePages(180, targets); });
    menu.addSeparator();
    menu.addAction(localized(QStringLiteral("Nhân bản")), this, [m, targets] { m->duplicatePages(targets); });
    menu.addAction(localized(QStringLiteral("Chèn trang trắng phía sau")), this, [m, id] {
        // insertBlankPage() takes no target, so this page is made the selection first, even when
        // more pages were selected.
        m->selection().set({id});
        m->insertBlankPage();
    });
    menu.addSeparator();
    menu.addAction(localized(QStringLiteral("Xoá trang")), this, [m, targets] { m->deletePages(targets); });
    menu.exec(event->globalPos());
}

void PageGridView::paintEvent(QPaintEvent *event)
{
    // The cells come first: the base class has finished its own painter by the time it returns, so
    // a second one may be opened on the viewport, and the zone lands on top.
    QListView::paintEvent(event);
    if (const QRect end = endZoneRect(); end.isValid()) {
        QPainter painter(viewport());
        PageCellDelegate::paintEndZone(painter, end, m_model.thumbSize(), m_endTargeted);
    }
}

} // namespace qb

#include "moc_PageGridView.cpp"
