/*
 * Draws a single line of text, shortened at paint time to the current width while text() keeps the
 * whole string, so resizing needs no new text.
 */
#include "ElidedLabel.h"

#include <QPainter>

namespace qb {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 2, metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Lets a layout squeeze the label far below its text; paintEvent elides the rest.
    return QSize(24, QFontMetrics(font()).height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, m_mode, width()));
}

} // namespace qb

#include "moc_ElidedLabel.cpp"
