/*
 * Paints a plain window background with two soft round glows in a settable colour, laid out afresh
 * from the widget's size at each paint.
 */
#include "PaneBackground.h"

#include "Colors.h"

#include <QPainter>
#include <QRadialGradient>

namespace qb {

QList<PaneGlow> paneGlows(qreal w, qreal h)
{
    // The circles centre on (w - 80, 50) and (40, h), partly outside the pane. At 900 by 600 that
    // is (820, 50) and (40, 600).
    return {{QRectF(w - 360, -230, 560, 560), 0.2}, {QRectF(-200, h - 240, 480, 480), 0.12}};
}

PaneBackground::PaneBackground(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{ }

void PaneBackground::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PaneBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Colors::windowBackground());
    for (const PaneGlow &glow : paneGlows(width(), height())) {
        QRadialGradient gradient(glow.circle.center(), glow.circle.width() / 2);
        gradient.setColorAt(0, Colors::at(m_color, glow.opacity));
        // Fading to the same colour at zero opacity, right at the circle's edge, leaves no visible
        // rim.
        gradient.setColorAt(1, Colors::at(m_color, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(glow.circle);
    }
}

} // namespace qb

#include "moc_PaneBackground.cpp"
