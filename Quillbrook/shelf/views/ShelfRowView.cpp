/*
 * Presents one entry as a selectable card and connects its gestures to the shelf. The row keeps
 * its own copy of the entry, but selection, move mode and thumbnail are looked up in the model
 * when needed, so a repaint is enough to show a change in them. A FileDragView covers the row and
 * reports clicks, drags and menu requests through the callbacks set in the constructor; the remove
 * button lies above it. Hovering shows that button and strengthens the card's colours.
 */
#include "ShelfRowView.h"

#include "Colors.h"
#include "Controls.h"
#include "DropShelfController.h"
#include "FileDragSource.h"
#include "Localized.h"
#include "ShelfMenu.h"
#include "ShelfModel.h"
#include "ShelfThumb.h"
#include "ShelfViewState.h"
#include "Symbols.h"
#include "ViewAccent.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace qb {

ShelfRowView::ShelfRowView(const ShelfItem &item, ShelfModel &model, DropShelfController &controller, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_model(model)
    , m_controller(controller)
    , m_drag(new FileDragView(this))
    , m_remove(makeSymbolButton(QStringLiteral("xmark.circle.fill"), 14, Colors::secondary(), this))
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);
    m_remove->setToolTip(localized(QStringLiteral("Bỏ khỏi kệ")));
    m_remove->hide();
    // Removes this row's entry alone, even when it belongs to a larger selection.
    connect(m_remove, &QPushButton::clicked, this, [this] { m_controller.removeItems({m_item.id}, &m_model); });

    const QUuid id = item.id;
    ShelfModel *shelf = &m_model;
    m_drag->setPayloadProvider([this] {
        DragPayload payload;
        for (const ShelfItem &dragged : ShelfViewState::rowDragItems(m_model, m_item)) {
            payload.urls.append(dragged.url);
            payload.ids.insert(dragged.id);
        }
        // The mode is taken when the payload is requested and travels with it, so the end of the
        // drag reports that same mode even if the switch has changed since.
        payload.move = m_model.moveMode();
        return payload;
    });
    m_drag->setOnClick([shelf, id](Qt::KeyboardModifiers modifiers) {
        if (modifiers.testFlag(Qt::ShiftModifier))
            shelf->extendSelection(id);
        else
            shelf->toggleSelection(id);
    });
    m_drag->setOnDoubleClick([this, shelf, id] {
        shelf->toggleSelection(id); // undoes the click before it
        m_controller.openItems({m_item});
    });
    // The row may be gone when its drag ends (a change during the drag rebuilt the list): the
    // end of the drag holds on to the controller and the shelf only.
    m_drag->setOnDragEnded([controller = &m_controller, model = QPointer<ShelfModel>(shelf)](const DragPayload &payload,
                                                                                             Qt::DropAction action) {
        controller->dragEnded(action, payload.ids, payload.move, model);
    });
    m_drag->setMenuProvider([this, shelf] {
        // Follows the same rule as a drag: a row outside the selection gets a menu for itself and
        // leaves the selected entries out.
        const QList<ShelfItem> items = isSelected() ? shelf->selectedItems() : QList<ShelfItem>{m_item};
        return makeShelfMenu(m_controller.contextMenu(items, shelf), this);
    });
    // The drag area spans the full row, so the button has to be above it to receive its own
    // clicks.
    m_remove->raise();
}

bool ShelfRowView::isSelected() const
{
    return m_model.selected().contains(m_item.id);
}

QString ShelfRowView::sizeText() const
{
    return ShelfViewState::sizeLine(m_item);
}

void ShelfRowView::resizeEvent(QResizeEvent *)
{
    m_drag->setGeometry(rect());
    // In a row 300 wide and 50 high the button covers 270 to 290 across and 15 to 35 down.
    m_remove->setGeometry(width() - 10 - 20, (height() - 20) / 2, 20, 20);
}

void ShelfRowView::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void ShelfRowView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void ShelfRowView::setHovering(bool hovering)
{
    m_hovering = hovering;
    m_remove->setVisible(hovering);
    // The card fill and the empty circle also depend on the hover state, so the row itself needs
    // repainting.
    update();
}

void ShelfRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const QColor accent = accentColor(this);
    // The inset is half the 1.2 outline, which keeps the stroke inside the widget instead of being
    // cut at its edge.
    const QRectF card = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    if (selected) {
        QLinearGradient fill(card.topLeft(), card.bottomRight());
        fill.setColorAt(0, Colors::at(accent, 0.24));
        fill.setColorAt(1, Colors::at(accent, 0.12));
        painter.setBrush(fill);
        painter.setPen(QPen(Colors::at(accent, 0.65), 1.2));
    } else {
        painter.setBrush(Colors::at(Colors::primary(), m_hovering ? 0.07 : 0.03));
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(card, 12, 12);

    const QRectF circle(10 + 1, (height() - 22) / 2.0, 22, 22);
    if (selected) {
        QLinearGradient disc(circle.topLeft(), circle.bottomLeft());
        disc.setColorAt(0, Colors::at(accent, 0.85));
        disc.setColorAt(1, accent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(circle);
        drawSymbol(painter, circle.adjusted(5, 5, -5, -5), QStringLiteral("checkmark"), 10.5, Qt::white, QFont::Black);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Colors::at(Colors::secondary(), m_hovering ? 0.8 : 0.5), 1.5));
        // Insetting by half the pen width gives the ring the same outer diameter of 22 as the
        // filled disc, so selecting does not change its size.
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }

    const QRectF thumb(10 + 24 + 10, (height() - 36) / 2.0, 36, 36);
    drawShelfThumb(painter, thumb, m_item, m_model.thumbs().value(m_item.id), 7);

    const qreal textLeft = thumb.right() + 10;
    // At width 300 the text runs from 90 to 264 and stops short of the button. The space is
    // reserved even while the button is hidden, so hovering does not elide the name differently.
    const qreal textWidth = width() - textLeft - 26 - 10;
    QFont name = font();
    name.setPointSizeF(12.5);
    name.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    // Has to precede the eliding below, since the heavier weight of a selected row makes the name
    // wider.
    painter.setFont(name);
    painter.setPen(Colors::primary());
    const QString fileName = QFileInfo(m_item.path()).fileName();
    painter.drawText(QRectF(textLeft, 7, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(fileName, Qt::ElideMiddle, int(textWidth)));
    QFont small = font();
    small.setPointSizeF(10.5);
    painter.setFont(small);
    painter.setPen(Colors::secondary());
    // The two text lines fill 7 to 43, the same height as the thumbnail; an empty size text leaves
    // the name where it is.
    painter.drawText(QRectF(textLeft, 27, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, sizeText());
}

} // namespace qb

#include "moc_ShelfRowView.cpp"
