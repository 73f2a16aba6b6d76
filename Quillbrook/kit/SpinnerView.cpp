/*
 * Animates by moving a step through 0 to 11 every 80 ms and repainting. The timer runs only
 * between the show and hide events, so a hidden spinner causes no wakeups.
 */
#include "SpinnerView.h"

#include "Colors.h"

#include <QPainter>

namespace qb {

SpinnerView::SpinnerView(QWidget *parent, int side)
    : QWidget(parent)
{
    setFixedSize(side, side);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void SpinnerView::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void SpinnerView::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void SpinnerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    // The spokes are laid out for a side of 16; a side of 32 doubles them, pen included.
    painter.scale(width() / qreal(kSmall), height() / qreal(kSmall));
    for (int i = 0; i < 12; ++i) {
        // Steps since spoke i led; adding 12 avoids a negative remainder. At step 2, spoke 5 has
        // age 9 and opacity 0.3, while spoke 2 has age 0 and 0.75.
        const int age = (m_step - i + 12) % 12;
        painter.setPen(
            QPen(Colors::at(Colors::primary(), 0.15 + 0.6 * (1.0 - age / 12.0)), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        painter.rotate(30);
    }
}

} // namespace qb

#include "moc_SpinnerView.cpp"
