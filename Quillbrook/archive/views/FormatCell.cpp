/*
 * Paints one tile of a format grid by hand on top of QAbstractButton, which supplies the click and
 * keyboard handling. setState stores the two flags that paintEvent reads to choose fill, text
 * colour and lock; a click changes neither, so the owner has to call setState. sizeHint and
 * paintEvent must keep using the same two fonts and one-pixel gap, or the text no longer fits the
 * tile.
 */
#include "FormatCell.h"

#include "Colors.h"
#include "Fonts.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>

namespace qb {

FormatCell::FormatCell(ArchiveFormat format, QWidget *parent)
    : QAbstractButton(parent)
    , m_format(format)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("format-") + rawValue(format));
}

void FormatCell::setState(bool selected, bool available)
{
    if (m_selected == selected && m_available == available)
        return;
    m_selected = selected;
    m_available = available;
    update();
}

QSize FormatCell::sizeHint() const
{
    // Two text lines, the one-pixel gap and 14 pixels to spare, which paintEvent's centring splits
    // evenly: line heights of 16 and 12 give 43, with 7 free above and below.
    const int height = QFontMetrics(uiFont(12.5, QFont::Bold, FontDesign::rounded)).height()
        + QFontMetrics(uiFont(9.5)).height() + 1 + 14;
    return QSize(100, height);
}

void FormatCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor purple = Colors::system(SystemColor::purple);
    if (m_selected) {
        painter.fillPath(continuousRect(frame, 10),
                         linearGradient(frame, Colors::at(purple, 0.85), purple, GradientDirection::topToBottom));
    } else {
        painter.fillPath(continuousRect(frame, 10), Colors::at(Colors::primary(), 0.06));
        strokeBorder(painter, frame, 10, 1, Colors::at(Colors::primary(), 0.08));
    }
    // Selection wins over availability: a selected cell has white text and a white lock even when
    // it is unavailable.
    const QColor text = m_selected ? QColor(Qt::white) : m_available ? Colors::primary() : Colors::secondary();

    const QFont labelFont = uiFont(12.5, QFont::Bold, FontDesign::rounded);
    const QFont captionFont = uiFont(9.5);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF captionMetrics(captionFont);
    const QString title = label(m_format);
    // The lock's 9 pixels and a gap of 4 count towards the title width, so lock and label are
    // centred as one. In a cell 100 wide, a label of 40 makes 53: the lock starts at 23.5 and the
    // label at 36.5.
    const qreal lockWidth = m_available ? 0 : 9 + 4;
    const qreal titleWidth = lockWidth + labelMetrics.horizontalAdvance(title);
    const qreal top = (height() - labelMetrics.height() - 1 - captionMetrics.height()) / 2;
    qreal x = (width() - titleWidth) / 2;
    if (!m_available) {
        drawSymbol(painter, QRectF(x, top, 9, labelMetrics.height()), QStringLiteral("lock.fill"), 9, text);
        x += lockWidth;
    }
    painter.setPen(text);
    painter.setFont(labelFont);
    painter.drawText(QRectF(x, top, titleWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(captionFont);
    painter.setPen(Colors::at(text, 0.75));
    painter.drawText(QRectF(0, top + labelMetrics.height() + 1, width(), captionMetrics.height()), Qt::AlignCenter,
                     caption(m_format));
}

} // namespace qb

#include "moc_FormatCell.cpp"
