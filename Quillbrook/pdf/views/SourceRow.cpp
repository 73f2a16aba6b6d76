/*
 * Paints one source by hand and tells a click from a drag on it. The row keeps only the source's
 * id and looks the source up each time, so it shows current data and copes with a source that has
 * gone. A left press is merely noted; then either enough movement starts a drag carrying the id,
 * or the release acts as a click. The list pane reads that id from the drop and does the
 * reordering.
 */
#include "SourceRow.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "Shapes.h"
#include "SourcePalette.h"
#include "Symbols.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

namespace qb {

SourceRow::SourceRow(PDFMergeModel &model, const QUuid &sourceID, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_sourceID(sourceID)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFixedHeight(58);
    if (const MergeSource *s = model.document().source(sourceID))
        setToolTip(s->url);
}

// Both the painting and the release test use this rectangle, so the visible button and its click
// area agree. In a row 240 by 58 it starts at x = 212, y = 19.
QRect SourceRow::removeButtonRect() const
{
    return QRect(width() - 8 - 20, (height() - 20) / 2, 20, 20);
}

QString SourceRow::detailText() const
{
    const MergeSource *s = m_model.document().source(m_sourceID);
    return s ? MergeViewState::sourceDetail(m_model, *s).text : QString();
}

void SourceRow::paintEvent(QPaintEvent *)
{
    // A removed source can leave its row alive until the deferred deletion, and a paint in that
    // time finds nothing to draw.
    const MergeSource *s = m_model.document().source(m_sourceID);
    if (!s)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = sourceColor(s->colorIndex);
    const QRectF whole = rect();
    p.fillPath(continuousRect(whole, 10), Colors::at(Colors::primary(), m_hovering ? 0.07 : 0.03));
    p.fillPath(continuousRect(QRectF(0, 8, 3, whole.height() - 16), 2), colour);

    const QRectF tag(8, (whole.height() - 42) / 2, 34, 42);
    p.fillPath(continuousRect(tag, 7), Colors::at(colour, 0.18));
    drawSymbol(p, tag, QStringLiteral("doc.richtext.fill"), 17, colour);

    const qreal textLeft = tag.right() + 10;
    // Hovering gives up 24 pixels to the remove button. At width 240 the text ends at 208 instead
    // of 232, which leaves 4 clear before the button at 212.
    const qreal textRight = whole.width() - 8 - (m_hovering ? 24 : 0);
    const MergeViewState::SourceDetail detail = MergeViewState::sourceDetail(m_model, *s);
    const QFont nameFont = uiFont(12, QFont::Medium);
    p.setFont(nameFont);
    p.setPen(Colors::primary());
    // Eliding in the middle keeps both the start of the name and its extension readable.
    const QString name = QFileInfo(s->url).fileName();
    p.drawText(QRectF(textLeft, 12, textRight - textLeft, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(name, Qt::ElideMiddle, int(textRight - textLeft)));
    p.setFont(uiFont(10.5));
    p.setPen(detail.partial ? Colors::system(SystemColor::orange) : Colors::secondary());
    p.drawText(QRectF(textLeft, 31, textRight - textLeft, 16), Qt::AlignLeft | Qt::AlignVCenter, detail.text);

    if (m_hovering)
        drawSymbol(p, removeButtonRect(), QStringLiteral("xmark.circle.fill"), 14, Colors::secondary());
}

// Repaints only on a real change, since the background, the text width and the button all depend
// on the flag.
void SourceRow::setHovering(bool on)
{
    if (m_hovering != on) {
        m_hovering = on;
        update();
    }
}

void SourceRow::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void SourceRow::leaveEvent(QEvent *)
{
    setHovering(false);
}

void SourceRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressAt = event->position().toPoint();
}

void SourceRow::mouseMoveEvent(QMouseEvent *event)
{
    // Small jitters during a click stay below the platform's drag distance and so do not start a
    // drag.
    if (!m_pressed || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag, so a release arriving afterwards is not taken for a click.
    m_pressed = false;
    auto *mime = new QMimeData;
    // Only the id travels, not the row's index, so the drop can find the source even if the order
    // has changed.
    mime->setData(QString::fromLatin1(dragFormat), m_sourceID.toByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab().scaledToWidth(std::max(1, width() / 2)));
    // Blocks until the drag ends, running events meanwhile; the list's drop handler is called from
    // inside it. The drag owns the mime data, and Qt deletes the drag itself.
    drag->exec(Qt::MoveAction);
}

void SourceRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    // The remove button shows only under the pointer, and removes without selecting first.
    if (m_hovering && removeButtonRect().contains(event->position().toPoint()))
        m_model.document().removeSource(m_sourceID);
    else
        m_model.selection().selectSourcePages(m_sourceID);
}

void SourceRow::contextMenuEvent(QContextMenuEvent *event)
{
    const MergeSource *s = m_model.document().source(m_sourceID);
    if (!s)
        return;
    // The handlers capture this copy and the model, not the row, so the id they pass does not live
    // in a widget that the call may cause to be replaced.
    const QUuid id = m_sourceID;
    PDFMergeModel &model = m_model;
    QMenu menu(this);
    menu.addAction(localized(QStringLiteral("Chọn các trang của file này")), this,
                   [&model, id] { model.selection().selectSourcePages(id); });
    menu.addAction(localized(QStringLiteral("Thêm lại toàn bộ trang vào cuối")), this,
                   [&model, id] { model.document().appendAllPages(id); });
    menu.addAction(localized(QStringLiteral("Hiện trong trình quản lý file")), this,
                   [&model, id] { model.revealSource(id); });
    menu.addSeparator();
    menu.addAction(localized(QStringLiteral("Bỏ file này khỏi danh sách")), this,
                   [&model, id] { model.document().removeSource(id); });
    menu.exec(event->globalPos());
}

} // namespace qb

#include "moc_SourceRow.cpp"
