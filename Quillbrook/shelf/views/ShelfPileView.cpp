/*
 * Paints the shelf's entries as one stacked pile with a title and a hint, and lets the user drag,
 * open or right-click them as a whole. A FileDragView child covers the widget and turns gestures
 * into callbacks, which read the model when they run, so no copy of the entries is kept here. The
 * layout is a chain: the hint sits below the title, the title below the pile, and the pile's top
 * depends on the line heights of both fonts. Painting uses those same rectangles and fonts.
 */
#include "ShelfPileView.h"

#include "Colors.h"
#include "DropShelfController.h"
#include "FileDragSource.h"
#include "Localized.h"
#include "ShelfMenu.h"
#include "ShelfModel.h"
#include "ShelfThumb.h"
#include "ShelfViewState.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

namespace qb {

ShelfPileView::ShelfPileView(ShelfModel &model, DropShelfController &controller, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_controller(controller)
    , m_drag(new FileDragView(this))
{
    m_drag->setPayloadProvider([this] {
        DragPayload payload;
        for (const ShelfItem &item : m_model.items()) {
            payload.urls.append(item.url);
            payload.ids.insert(item.id);
        }
        return payload; // the pile always leaves as a copy
    });
    m_drag->setOnDoubleClick([this] { m_controller.openItems(m_model.items()); });
    // The pile may be gone when the drag ends (an emptied shelf closes).
    m_drag->setOnDragEnded([controller = &m_controller,
                            model = QPointer<ShelfModel>(&m_model)](const DragPayload &payload, Qt::DropAction action) {
        // The guarded model pointer turns null if the shelf is destroyed first; the controller is
        // held as a plain pointer and has to outlive the drag.
        controller->dragEnded(action, payload.ids, payload.move, model);
    });
    m_drag->setMenuProvider(
        [this] { return makeShelfMenu(m_controller.contextMenu(m_model.items(), &m_model), this); });
}

QString ShelfPileView::title() const
{
    return ShelfViewState::pileTitle(m_model.items());
}

QString ShelfPileView::hint() const
{
    // Read again at each paint, so a change of the targeted state shows with the next repaint.
    return m_model.isTargeted() ? localized(QStringLiteral("Thả để thêm vào kệ"))
                                : localized(QStringLiteral("Kéo ra để sao chép · nhấp đúp để mở"));
}

QFont ShelfPileView::titleFont() const
{
    QFont titleFont = font();
    titleFont.setPointSizeF(12.5);
    titleFont.setWeight(QFont::DemiBold);
    return titleFont;
}

QFont ShelfPileView::hintFont() const
{
    QFont hintFont = font();
    hintFont.setPointSizeF(10.5);
    return hintFont;
}

// The stacked thumbnails; they, the title and the hint are centred as one block.
QRectF ShelfPileView::pileRect() const
{
    // With line heights of 18 and 14 the block is 124 + 8 + 18 + 8 + 14 = 172, so in a widget 300
    // high the pile starts at 64 and the title at 196.
    const qreal block
        = kPileHeight + kGap + QFontMetricsF(titleFont()).height() + kGap + QFontMetricsF(hintFont()).height();
    return QRectF(QPointF((width() - 150) / 2.0, (height() - block) / 2.0), QSizeF(150, kPileHeight));
}

QRectF ShelfPileView::titleRect() const
{
    return QRectF(12, pileRect().bottom() + kGap, width() - 24, QFontMetricsF(titleFont()).height());
}

QRectF ShelfPileView::hintRect() const
{
    return QRectF(12, titleRect().bottom() + kGap, width() - 24, QFontMetricsF(hintFont()).height());
}

void ShelfPileView::resizeEvent(QResizeEvent *)
{
    m_drag->setGeometry(rect());
}

void ShelfPileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<ShelfItem> &items = m_model.items();
    const QRectF pile = pileRect();
    struct Place {
        qreal angle, dx, dy;
    };
    const Place places[] = {{0, 0, 0}, {-8, -12, -3}, {8, 12, -6}};
    // Runs from back to front so that the first entry is painted last and lies on top, upright.
    // The cap of 3 matches the places array; an empty shelf starts at -1 and draws nothing.
    for (int i = std::min<int>(items.size(), 3) - 1; i >= 0; --i) {
        painter.save();
        // Moving the origin to the card's centre first makes the rotation turn the card about
        // itself, which is why its frame is centred on zero.
        painter.translate(pile.center() + QPointF(places[i].dx, places[i].dy));
        painter.rotate(places[i].angle);
        const QRectF frame(-48, -48, 96, 96);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(frame.translated(0, 2).adjusted(4, 4, -4, -4), 8, 8);
        // An entry without a thumbnail yields a null image here, and drawShelfThumb then falls
        // back to the icon.
        drawShelfThumb(painter, frame, items[i], m_model.thumbs().value(items[i].id), 8);
        painter.restore();
    }
    if (items.size() >= 2) {
        QFont badgeFont = font();
        badgeFont.setPointSizeF(11);
        badgeFont.setBold(true);
        painter.setFont(badgeFont);
        const QString count = QString::number(items.size());
        // Measured after the badge font is set; the width grows with the digits while the right
        // edge stays 4 inside the pile.
        const qreal w = painter.fontMetrics().horizontalAdvance(count) + 14;
        const QRectF badge(pile.right() - w - 4, pile.top() + 2, w, painter.fontMetrics().height() + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::system(SystemColor::pink));
        painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    painter.setFont(titleFont());
    painter.setPen(Colors::primary());
    const QRectF titleLine = titleRect();
    // Eliding in the middle keeps the end of a long file name, and so its extension, readable.
    painter.drawText(titleLine, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(title(), Qt::ElideMiddle, int(titleLine.width())));
    painter.setFont(hintFont());
    painter.setPen(Colors::secondary());
    painter.drawText(hintRect(), Qt::AlignCenter, hint());
}

} // namespace qb

#include "moc_ShelfPileView.cpp"
