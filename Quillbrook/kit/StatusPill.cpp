/*
 * Draws a status as a tinted capsule with a dot and text, all derived from one colour chosen by
 * the ok flag. The widget is fixed to its size hint, so a change of text must also set the size
 * again.
 */
#include "StatusPill.h"

#include "Colors.h"
#include "Fonts.h"
#include "Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace qb {

StatusPill::StatusPill(bool ok, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_ok(ok)
    , m_text(text)
{
    setFixedSize(sizeHint());
}

void StatusPill::setState(bool ok, const QString &text)
{
    if (ok == m_ok && text == m_text)
        return;
    m_ok = ok;
    m_text = text;
    setFixedSize(sizeHint());
    // Needed even when the size stays the same, since the colour or text may have changed.
    update();
}

QColor StatusPill::color() const
{
    return Colors::system(m_ok ? SystemColor::green : SystemColor::orange);
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(uiFont(11, QFont::DemiBold));
    // Left padding 9, dot 6, gap 5, text, right padding 9: text 40.2 wide gives 69.2, rounded up
    // to 70. paintEvent uses the same offsets and font, so change them together.
    return QSize(int(std::ceil(9 + 6 + 5 + metrics.horizontalAdvance(m_text) + 9)),
                 int(std::ceil(metrics.height() + 8)));
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(capsule(bounds), Colors::at(c, 0.13));
    strokeBorder(painter, bounds, 0, 0.5, Colors::at(c, 0.22), true);
    const QRectF dot(9, bounds.center().y() - 3, 6, 6);
    QPainterPath dotPath;
    dotPath.addEllipse(dot);
    drawShadow(painter, dotPath, Colors::at(c, 0.6), 2, QPointF());
    painter.fillPath(dotPath, c);
    painter.setFont(uiFont(11, QFont::DemiBold));
    painter.setPen(c.darker(115));
    painter.drawText(QRectF(dot.right() + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace qb

#include "moc_StatusPill.cpp"
