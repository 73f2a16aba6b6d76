/*
 * Draws one cell of the page grid: the page's sheet with its thumbnail, a pill with its position
 * and rotation, a label, and the marks for selection, hover and drag. Nothing of a page is kept
 * here. Each paint reads the page from the model by row, and takes the hovered cell and the drop
 * target from the view. The helpers share one vertical layout scaled by the thumbnail size t, so
 * the offsets used while painting have to add up to what cellHeight() reserves.
 */
#include "PageCellDelegate.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "Material.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "PageGridView.h"
#include "Shapes.h"
#include "SourcePalette.h"
#include "Symbols.h"

#include <QPainter>

namespace qb {

namespace {

constexpr qreal topInset = 6;

// The box, t wide and 1.1 t high, in which the sheet turns. QRect::center() gives whole pixels, so
// the added half puts the axis in the middle of that pixel.
QRectF pageArea(const QRect &cell, qreal t)
{
    return QRectF(cell.center().x() + 0.5 - t / 2, cell.top() + topInset, t, 1.1 * t);
}

// A slot without an image says why: a blank page, or the reason its page was not drawn.
void paintSheet(QPainter &p, const QRectF &area, qreal t, const QImage &thumb, bool pending, const QString &problem,
                bool selected, int rotation)
{
    // The long side is 0.98 t, so the sheet still fits the box's width after a quarter turn: at t
    // = 100 it goes from 74 × 98 to 98 × 74 inside 100 × 110.
    const QRectF sheet(area.center().x() - 0.37 * t, area.center().y() - 0.49 * t, 0.74 * t, 0.98 * t);
    p.save();
    // Turns about the middle of the box, taking the shadow, the picture and any words along with
    // the sheet.
    p.translate(area.center());
    p.rotate(rotation);
    p.translate(-area.center());
    const QPainterPath shape = continuousRect(sheet, 6);
    drawShadow(p, shape, QColor(0, 0, 0, selected ? 71 : 38), selected ? 7 : 3, QPointF(0, 2));
    p.fillPath(shape, Qt::white);
    const QRectF inner = sheet.adjusted(3, 3, -3, -3);
    if (!thumb.isNull()) {
        const QSizeF fitted = QSizeF(thumb.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // While a thumbnail is pending the sheet stays plain white, so a page still loading isn't
        // labelled as blank.
        p.drawImage(target, thumb);
    } else if (!pending) {
        p.setFont(uiFont(10));
        p.setPen(Colors::system(SystemColor::gray));
        p.drawText(inner.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                   problem.isEmpty() ? localized(QStringLiteral("Trang trắng")) : problem);
    }
    p.restore();
}

void paintHoverButtons(QPainter &p, const QRect &cell, qreal t)
{
    // The rectangles come from the view and are used in its order, left unchecked: there must be
    // at least four, matching the symbols below.
    const QList<QRect> buttons = PageGridView::hoverButtonRects(cell, t);
    const QRectF bar = QRectF(buttons.first()).united(QRectF(buttons.last())).adjusted(-4, -4, 4, 4);
    p.fillPath(capsule(bar), materialFill(Material::ultraThin));
    static const char *symbols[] = {"rotate.left", "rotate.right", "plus.square.on.square", "trash"};
    for (int i = 0; i < 4; ++i) {
        const QRectF circle = buttons[i];
        p.setPen(Qt::NoPen);
        p.setBrush(Colors::at(Colors::primary(), 0.08));
        p.drawEllipse(circle);
        drawSymbol(p, circle, QString::fromLatin1(symbols[i]), 10,
                   i == 3 ? Colors::system(SystemColor::red) : Colors::primary(), QFont::DemiBold);
    }
}

void paintPill(QPainter &p, const QRectF &row, int number, int rotation, const QColor &dot, bool selected)
{
    const QFont numberFont = uiFont(11, QFont::Bold, FontDesign::rounded);
    const QFont rotationFont = uiFont(9.5, QFont::DemiBold);
    const QString numberText = QString::number(number);
    const QString rotationText = rotation ? QString::number(rotation) + QStringLiteral("°") : QString();
    const qreal numberWidth = QFontMetricsF(numberFont).horizontalAdvance(numberText);
    // Includes the gap of 5 before the rotation text, so an unrotated page gets a narrower pill
    // with no space left over.
    const qreal rotationWidth = rotation ? QFontMetricsF(rotationFont).horizontalAdvance(rotationText) + 5 : 0;
    // Padding, dot, gap, texts, padding. A number 7 wide with a rotation text 15 wide gives 7 + 7
    // + 5 + 7 + 20 + 7 = 53.
    const qreal width = 7 + 7 + 5 + numberWidth + rotationWidth + 7;
    const QRectF pill(row.center().x() - width / 2, row.top(), width, row.height());
    p.fillPath(capsule(pill), selected ? Colors::at(Colors::accent(), 0.2) : Colors::at(Colors::primary(), 0.06));
    qreal x = pill.left() + 7;
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(x, pill.center().y() - 3.5, 7, 7));
    // Past the dot (7) and the gap after it (5).
    x += 12;
    p.setPen(Colors::primary());
    p.setFont(numberFont);
    p.drawText(QRectF(x, pill.top(), numberWidth + 1, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, numberText);
    if (rotation) {
        x += numberWidth + 5;
        p.setPen(Colors::system(SystemColor::orange));
        p.setFont(rotationFont);
        p.drawText(QRectF(x, pill.top(), rotationWidth, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, rotationText);
    }
}

} // namespace

// The view is the QObject parent, so it deletes the delegate along with itself.
PageCellDelegate::PageCellDelegate(PDFMergeModel &model, PageGridView &view)
    : QStyledItemDelegate(&view)
    , m_model(model)
    , m_view(view)
{ }

int PageCellDelegate::cellHeight(qreal thumbSize)
{
    // Top inset, page box, gap, pill, gap, label, as paint() places them. For t = 125 that is 6 +
    // 137.5 + 12 + 18 + 4 + 14 = 191.5, rounded up to 192 so the label isn't cut. Change these
    // numbers together with those in paint().
    return int(std::ceil(topInset + 1.1 * thumbSize + 12 + 18 + 4 + 14));
}

QSize PageCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const qreal t = m_model.thumbSize();
    return QSize(int(t), cellHeight(t));
}

void PageCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<MergePage> &pages = m_model.document().pages();
    // A row outside the document's current pages is left undrawn, before the painter's state is
    // saved.
    if (index.row() < 0 || index.row() >= pages.size())
        return;
    const MergePage &page = pages[index.row()];
    const qreal t = m_model.thumbSize();
    const QRect cell = option.rect;
    const QRectF area = pageArea(cell, t);
    const bool selected = m_model.selection().contains(page.id);
    const MergeSource *source = m_model.document().source(page.sourceID);

    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for everything drawn after it, so the whole cell of the dragged page
    // fades, until the final restore().
    if (m_model.draggingID() == page.id)
        p.setOpacity(0.4);
    const QRectF selection = area.adjusted(-6, -6, 6, 6);
    // The tint goes under the sheet and the border is stroked after it, so the sheet's shadow
    // doesn't darken the border.
    if (selected)
        p.fillPath(continuousRect(selection, 10), Colors::at(Colors::accent(), 0.16));
    paintSheet(p, area, t, m_model.thumbnail(page), m_model.thumbnailPending(page), m_model.thumbnailProblem(page),
               selected, page.rotation);
    if (selected)
        strokeBorder(p, selection, 10, 2.5, Colors::accent());
    if (m_view.dropTargetIndex() == index) {
        // The bar covers 11 to 7 left of the page box, just outside the selection frame, which
        // reaches out 6. Its height doesn't go below 20 for small thumbnails.
        const qreal height = std::max(1.1 * t - 8, 20.0);
        p.fillPath(capsule(QRectF(area.left() - 11, area.center().y() - height / 2, 4, height)), Colors::accent());
    }
    // Drawn over the sheet, and hidden from every cell while a page is being dragged.
    if (m_view.hoveredIndex() == index && m_model.draggingID().isNull())
        paintHoverButtons(p, cell, t);

    const QRectF pillRow(cell.left(), area.bottom() + 12, cell.width(), 18);
    // Rows count from 0, the shown numbers from 1. A page whose source isn't found gets a gray
    // dot.
    paintPill(p, pillRow, index.row() + 1, page.rotation,
              source ? sourceColor(source->colorIndex) : Colors::system(SystemColor::gray), selected);
    const QFont labelFont = uiFont(9.5);
    p.setFont(labelFont);
    p.setPen(Colors::secondary());
    const QRectF label(cell.center().x() + 0.5 - t / 2, pillRow.bottom() + 4, t, 14);
    // Cutting in the middle keeps both ends of a long label, so the page number after the file
    // name stays readable.
    p.drawText(label, Qt::AlignCenter,
               QFontMetrics(labelFont).elidedText(MergeViewState::pageLabel(m_model, page), Qt::ElideMiddle, int(t)));
    p.restore();
}

void PageCellDelegate::paintEndZone(QPainter &p, const QRect &rect, qreal thumbSize, bool targeted)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Same geometry as pageArea(), so the zone lines up with the page boxes beside it.
    const QRectF zone(rect.center().x() + 0.5 - thumbSize / 2, rect.top() + topInset, thumbSize, 1.1 * thumbSize);
    QPen pen(targeted ? Colors::accent() : Colors::at(Colors::secondary(), 0.5), 2);
    pen.setDashPattern({3, 2}); // 6 and 4 points at a width of 2
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Drawn in by half the pen's width, which keeps the whole stroke inside the zone.
    p.drawPath(continuousRect(zone.adjusted(1, 1, -1, -1), 10));
    drawSymbol(p, QRectF(zone.left(), zone.center().y() - 22, zone.width(), 20), QStringLiteral("arrow.down.to.line"),
               14, Colors::secondary());
    p.setFont(uiFont(10));
    p.setPen(Colors::secondary());
    p.drawText(QRectF(zone.left(), zone.center().y() + 2, zone.width(), 16), Qt::AlignCenter,
               localized(QStringLiteral("Thả vào cuối")));
    p.restore();
}

} // namespace qb

#include "moc_PageCellDelegate.cpp"
