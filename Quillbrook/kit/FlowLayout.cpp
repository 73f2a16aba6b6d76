/*
 * Wraps children into rows from their size hints. Two free functions do the arithmetic, one for
 * the total size and one for the rectangles, and the layout feeds both the same list of sizes.
 * Their wrapping tests must stay equivalent, or the height reported to the parent would not fit
 * the rows that setGeometry produces.
 */
#include "FlowLayout.h"

#include <QWidget>
#include <cmath>

namespace qb {

QSizeF flowSizeThatFits(std::optional<qreal> proposedWidth, const QList<QSizeF> &children, qreal spacing)
{
    const qreal limit = proposedWidth.value_or(600);
    qreal x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF &child : children) {
        // With a limit of 100, spacing 8 and three children of 40 × 20, the third would end at 96
        // + 40 = 136 and wraps, giving a height of 20 + 8 + 20 = 48. A child wider than the limit
        // stays put at the start of a row, so no empty row precedes it.
        if (x > 0 && x + child.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
        widest = std::max(widest, x);
    }
    return QSizeF(std::min(limit, widest), y + rowHeight);
}

QList<QRectF> flowPlacements(const QRectF &bounds, const QList<QSizeF> &children, qreal spacing)
{
    QList<QRectF> placed;
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    const qreal maxX = bounds.left() + bounds.width();
    for (const QSizeF &child : children) {
        if (x + child.width() > maxX && x > bounds.left()) {
            y += rowHeight + spacing;
            x = bounds.left();
            rowHeight = 0;
        }
        placed.append(QRectF(QPointF(x, y), child));
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return placed;
}

FlowLayout::FlowLayout(qreal spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    // Placement uses the full rectangle and subtracts no margins, so they are zero.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The caller takes over the removed item; the destructor deletes those still in the list.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> FlowLayout::idealSizes() const
{
    QList<QSizeF> sizes;
    // Every item gets an entry, even an empty one, because setGeometry pairs sizes and items by
    // index.
    for (QLayoutItem *item : m_items)
        sizes.append(item->isEmpty() ? QSizeF() : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    return int(std::ceil(flowSizeThatFits(qreal(width), idealSizes(), m_spacing).height()));
}

QSize FlowLayout::sizeHint() const
{
    return flowSizeThatFits(std::nullopt, idealSizes(), m_spacing).toSize();
}

QSize FlowLayout::minimumSize() const
{
    // The largest child minimum in each direction is enough, since children can wrap onto separate
    // rows.
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QRectF> placed = flowPlacements(QRectF(rect), idealSizes(), m_spacing);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(placed[i].toRect());
}

} // namespace qb

#include "moc_FlowLayout.cpp"
