/*
 * Paints a flat button from one Look value: an optional shape first, then the symbol over it.
 * Pressing changes only the shape and disabling changes only the symbol's colour, so a button
 * without a fill shows no pressed state.
 */
#include "SymbolButton.h"

#include "Colors.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>

namespace qb {

SymbolButton::SymbolButton(const Look &look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setFixedSize(look.size);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, so typing elsewhere is not interrupted.
    setFocusPolicy(Qt::NoFocus);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    // Setting the symbol already shown costs no repaint.
    if (symbol == m_look.symbol)
        return;
    m_look.symbol = symbol;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    if (m_look.fill.isValid()) {
        const QColor fill = isDown() ? Colors::at(m_look.fill, 2.0) : m_look.fill;
        if (m_look.radius < 0)
            p.setBrush(fill), p.setPen(Qt::NoPen), p.drawEllipse(frame);
        else
            p.fillPath(continuousRect(frame, m_look.radius), fill);
    }
    const QColor color = isEnabled() ? m_look.color : Colors::at(m_look.color, 0.4);
    drawSymbol(p, frame, m_look.symbol, m_look.points, color, m_look.weight);
}

} // namespace qb

#include "moc_SymbolButton.cpp"
