/*
 * Paints a fixed-size button by hand from its enabled and pressed state at each repaint; the base
 * class handles the clicks.
 */
#include "MergeIconButton.h"

#include "Colors.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>

namespace qb {

MergeIconButton::MergeIconButton(const QString &symbol, const QColor &tint, QSize size, qreal points, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_size(size)
    , m_points(points)
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
}

void MergeIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    const QRectF frame = rect();
    // The fill doubles from 0.07 to 0.14 while pressed; disabled, it drops to 0.03 and the symbol
    // loses its tint.
    p.fillPath(continuousRect(frame, 8), Colors::at(Colors::primary(), on ? (isDown() ? 0.14 : 0.07) : 0.03));
    drawSymbol(p, frame, m_symbol, m_points, on ? m_tint : Colors::at(Colors::secondary(), 0.5), QFont::Medium);
}

} // namespace qb

#include "moc_MergeIconButton.cpp"
