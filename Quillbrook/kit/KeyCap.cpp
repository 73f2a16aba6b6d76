/*
 * Draws keyboard key caps and coloured text chips, and lines up rows of caps with a description.
 * Caps and chips measure their text once, in the constructor, and fix their size to it; the text
 * cannot change afterwards. Measuring and painting each ask for the font separately, so the two
 * requests must stay identical or the text may no longer fit.
 */
#include "KeyCap.h"

#include "Colors.h"
#include "Fonts.h"
#include "Shapes.h"
#include "ViewText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace qb {

qreal keyCapWidth(qreal textWidth)
{
    // Text up to 10 wide gets the minimum of 24, so single letters look alike; text 20 wide gives
    // 34.
    return std::max<qreal>(24, textWidth + 14);
}

KeyCap::KeyCap(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFixedSize(sizeHint());
}

QSize KeyCap::sizeHint() const
{
    const QFontMetricsF metrics(uiFont(11, QFont::DemiBold, FontDesign::rounded));
    // Beyond the text height, 6 is padding and 2 is the strip below the cap that paintEvent leaves
    // for the shadow.
    return QSize(int(std::ceil(keyCapWidth(metrics.horizontalAdvance(m_text)))),
                 int(std::ceil(metrics.height() + 6 + 2)));
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a widget 22 high the cap spans 0.5 to 20.
    const QRectF cap = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2);
    const QPainterPath shape = continuousRect(cap, 6);
    drawShadow(painter, shape, QColor(0, 0, 0, 51), 0.5, QPointF(0, 1.2));
    painter.fillPath(
        shape,
        linearGradient(cap, Colors::windowBackground(), Colors::controlBackground(), GradientDirection::topToBottom));
    strokeBorder(painter, cap, 6, 0.5, Colors::at(Colors::primary(), 0.14));
    painter.setFont(uiFont(11, QFont::DemiBold, FontDesign::rounded));
    painter.setPen(Colors::primary());
    painter.drawText(cap, Qt::AlignCenter, m_text);
}

ShortcutRow::ShortcutRow(const QStringList &keys, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(10);
    m_keys = new QWidget(this);
    // The fixed column makes descriptions start at the same position whatever the number of keys.
    // Four caps of the minimum width need 4 × 24 + 3 × 4 = 108; a fifth would need 136 and exceed
    // it.
    m_keys->setFixedWidth(128);
    auto *keyRow = new QHBoxLayout(m_keys);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(4);
    for (const QString &key : keys)
        keyRow->addWidget(new KeyCap(key, m_keys));
    // Keeps the caps together at the left of the column.
    keyRow->addStretch(1);
    row->addWidget(m_keys);
    row->addWidget(makeLabel(text, uiFont(12), Colors::secondary(), this));
    row->addStretch(1);
}

Chip::Chip(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    setFixedSize(sizeHint());
}

QSize Chip::sizeHint() const
{
    const QFontMetricsF metrics(uiFont(11, QFont::DemiBold, FontDesign::monospaced));
    // Leaves 8 on each side of the text, and 7 in height shared between top and bottom.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text) + 16)), int(std::ceil(metrics.height() + 7)));
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // One colour serves the whole chip: faint in the fill, a little stronger in the border and
    // unchanged for the text.
    painter.fillPath(capsule(bounds), Colors::at(m_color, 0.13));
    strokeBorder(painter, bounds, 0, 0.5, Colors::at(m_color, 0.2), true);
    painter.setFont(uiFont(11, QFont::DemiBold, FontDesign::monospaced));
    painter.setPen(m_color);
    painter.drawText(bounds, Qt::AlignCenter, m_text);
}

} // namespace qb

#include "moc_KeyCap.cpp"
