/*
 * Keeps a sliding window of row widgets over a canvas as tall as the whole list. Scrolling,
 * resizing and rebuilding all end in placeRows, which discards rows outside the window and creates
 * the missing ones. Rows are keyed by entry index alone, so a change to the entries needs rebuild,
 * not just another placement.
 */
#include "ShelfRowList.h"

#include "ShelfModel.h"
#include "ShelfRowView.h"

#include <QScrollBar>

namespace qb {
namespace {

constexpr int kPitch = ShelfRowView::kHeight + ShelfRowList::kSpacing;

} // namespace

ShelfRowList::ShelfRowList(ShelfModel &model, DropShelfController &controller, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_controller(controller)
    , m_canvas(new QWidget)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    verticalScrollBar()->setSingleStep(kPitch / 2);
    setWidget(m_canvas);
}

QList<ShelfRowView *> ShelfRowList::rows() const
{
    return m_rows.values();
}

void ShelfRowList::dropRow(ShelfRowView *row)
{
    // A row may be the one whose drag just ended: it goes once that call has returned.
    row->hide();
    row->deleteLater();
}

void ShelfRowList::rebuild()
{
    for (ShelfRowView *row : std::as_const(m_rows))
        dropRow(row);
    m_rows.clear();
    const int count = int(m_model.items().size());
    // Ten rows need 16 + 10 * 54 - 4 = 552, as no gap follows the last one.
    m_canvas->setMinimumHeight(count == 0 ? 0 : 2 * kMargin + count * kPitch - kSpacing);
    placeRows();
}

void ShelfRowList::repaintRows()
{
    for (ShelfRowView *row : std::as_const(m_rows))
        row->update();
}

void ShelfRowList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    placeRows();
}

void ShelfRowList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeRows();
}

void ShelfRowList::placeRows()
{
    const QList<ShelfItem> &items = m_model.items();
    const int top = verticalScrollBar()->value();
    // At scroll position 540 in a viewport 270 high, the indexes in sight are 9 to 14, widened by
    // the overscan to 5 to 18 and clamped to the entries that exist.
    const int first = std::max(0, (top - kMargin) / kPitch - kOverscan);
    const int last = std::min(int(items.size()) - 1, (top + viewport()->height() - kMargin) / kPitch + kOverscan);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it.key() < first || it.key() > last) {
            dropRow(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    const int width = std::max(0, viewport()->width() - 2 * kMargin);
    for (int index = first; index <= last; ++index) {
        // Looking up a new index inserts a null pointer, which the reference then fills in place.
        ShelfRowView *&row = m_rows[index];
        if (!row) {
            row = new ShelfRowView(items[index], m_model, m_controller, m_canvas);
            // A child added to a parent that is already visible stays hidden until shown.
            row->show();
        }
        row->setGeometry(kMargin, kMargin + index * kPitch, width, ShelfRowView::kHeight);
    }
}

} // namespace qb

#include "moc_ShelfRowList.cpp"
