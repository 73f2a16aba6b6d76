/*
 * Draws a capsule-shaped button from a preset's text and a display state handed in through
 * setState, which decides symbol, opacity and tooltip. The text is fixed at construction and
 * sizeHint ignores the state, so a state change needs a repaint but no new layout.
 */
#include "PresetChip.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace qb {
namespace {
constexpr qreal kSymbolWidth = 11;
QFont chipFont()
{
    return uiFont(11, QFont::Medium);
}
} // namespace

PresetChip::PresetChip(const ConvertPreset &preset, QWidget *parent)
    : QAbstractButton(parent)
    , m_id(preset.id)
{
    setText(donutChipText(preset));
    setCursor(Qt::PointingHandCursor);
}

void PresetChip::setState(const DonutChipState &state)
{
    m_state = state;
    setToolTip(state.tooltip);
    update();
}

// The 16 is 8 px of padding at either end, matching the offsets in paintEvent: text 60 wide asks
// for 91, and painting leaves it 91 - 31 = 60.
QSize PresetChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    return QSize(int(std::ceil(kSymbolWidth + 4 + metrics.horizontalAdvance(text()) + 16)),
                 int(std::ceil(metrics.height() + 8)));
}

void PresetChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_state.opacity);
    // Either flag alone is enough to drop the accent colour.
    const bool shown = !m_state.hidden && !m_state.locked;
    const QColor tint = shown ? Colors::accent() : Colors::primary();
    const QColor textColor = shown ? Colors::accent() : Colors::secondary();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Colors::at(Colors::primary(), 0.06), 0.5));
    painter.setBrush(Colors::at(tint, 0.1));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    drawSymbol(painter, QRectF(8, 0, kSymbolWidth, height()), m_state.symbol, 10, textColor);
    painter.setFont(chipFont());
    painter.setPen(textColor);
    painter.drawText(QRectF(8 + kSymbolWidth + 4, 0, width() - kSymbolWidth - 20, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace qb

#include "moc_PresetChip.cpp"
