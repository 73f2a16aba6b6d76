/*
 * Draws a two-position switch by hand and turns a left-button release into a choice of copy or
 * move. m_move is the one piece of state: the knob's place, the colours, the tooltip and the
 * accessible name all follow from it. A release goes through setMove(), which refreshes texts and
 * picture, and then emits chosen(); a caller using setMove() directly gets the same refresh
 * without the signal. sizeHint() and paintEvent() both measure with labelFont() and labelWidth(),
 * so the reserved space fits what is drawn.
 */
#include "CopyMoveSwitch.h"

#include "Colors.h"
#include "Localized.h"
#include "ShelfViewState.h"
#include "Symbols.h"
#include "TranslationTable.h"

#include <QFontMetricsF>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qb {
namespace {

constexpr qreal kSymbolWidth = 12;
constexpr qreal kSymbolGap = 4;

QString copyLabel()
{
    return QStringLiteral("Sao chép");
}

QString moveLabel()
{
    return QStringLiteral("Di chuyển");
}

} // namespace

CopyMoveSwitch::CopyMoveSwitch(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    updateTexts();
}

QFont CopyMoveSwitch::labelFont() const
{
    QFont font = this->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

qreal CopyMoveSwitch::labelWidth(const QFontMetricsF &metrics, const QString &text)
{
    return kSymbolWidth + kSymbolGap + metrics.horizontalAdvance(text);
}

QSize CopyMoveSwitch::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    qreal widest = 0;
    // The untranslated label and its English form are both measured, whichever language is on; a
    // label absent from the table stands in for itself.
    for (const QString &label : {copyLabel(), moveLabel()})
        for (const QString &text : {label, englishTable().value(label, label)})
            widest = std::max(widest, labelWidth(metrics, text));
    // A widest label of 80.2 gives a half of 81 + 24 = 105 and a switch 210 wide; one of 60 gives
    // 2 * 84 = 168, which is raised to 188.
    const int half = int(std::ceil(widest)) + 2 * kLabelPadding;
    return {std::max(kMinWidth, 2 * half), kHeight};
}

void CopyMoveSwitch::setMove(bool move)
{
    // Setting the same position again costs no repaint, so a settings refresh may call this
    // freely.
    if (m_move == move)
        return;
    m_move = move;
    updateTexts();
    update();
}

void CopyMoveSwitch::updateTexts()
{
    setToolTip(m_move ? localized(
                   QStringLiteral("Đang ở chế độ DI CHUYỂN – kéo file ra sẽ chuyển file gốc đi (gạt trái để sao chép)"))
                      : localized(QStringLiteral(
                          "Đang ở chế độ SAO CHÉP – kéo file ra giữ nguyên file gốc (gạt phải để di chuyển)")));
    setAccessibleName(m_move ? localized(moveLabel()) : localized(copyLabel()));
}

void CopyMoveSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    const bool move = ShelfViewState::switchChoosesMove(event->position().x(), width());
    if (move == m_move)
        return;
    // The state changes before the signal, so a listener that reads isMove() or calls setMove()
    // with the same value finds it already in place.
    setMove(move);
    emit chosen(move);
}

void CopyMoveSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QColor mode = m_move ? Colors::system(SystemColor::orange) : Colors::system(SystemColor::green);
    // Half a pixel in from each edge, the 1-wide outline falls wholly inside the widget instead of
    // being cut in half.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(Colors::at(mode, 0.35), 1));
    painter.setBrush(Colors::at(Colors::primary(), 0.08));
    painter.drawRoundedRect(track, radius, radius);

    // At 188 by 30 the knob is 91 by 24; its left edge is 3 for copy and 188 - 3 - 91 = 94 for
    // move, so the two places meet at the middle.
    const QSizeF knobSize(width() / 2.0 - 3, height() - 6);
    const QRectF knob(QPointF(m_move ? width() - 3 - knobSize.width() : 3, 3), knobSize);
    QLinearGradient fill(knob.topLeft(), knob.bottomLeft());
    fill.setColorAt(0, Colors::at(mode, 0.85));
    fill.setColorAt(1, mode);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(knob, knob.height() / 2, knob.height() / 2);

    const struct {
        const char *symbol;
        QString text;
        bool over;
    } labels[] = {{"doc.on.doc.fill", localized(copyLabel()), !m_move},
                  {"arrow.right.square.fill", localized(moveLabel()), m_move}};
    painter.setFont(labelFont());
    for (int i = 0; i < 2; ++i) {
        const QRectF half(i * width() / 2.0, 0, width() / 2.0, height());
        const QColor ink = labels[i].over ? QColor(Qt::white) : Colors::secondary();
        const QFontMetricsF metrics(painter.font());
        const qreal total = labelWidth(metrics, labels[i].text);
        // Symbol, gap and text are centred in their half as one block.
        const qreal left = half.center().x() - total / 2;
        drawSymbol(painter, QRectF(left, half.center().y() - 6, kSymbolWidth, 12),
                   QString::fromLatin1(labels[i].symbol), 9.5, ink, QFont::Bold);
        painter.setPen(ink);
        const qreal textLeft = left + kSymbolWidth + kSymbolGap;
        painter.drawText(QRectF(textLeft, half.top(), total - kSymbolWidth - kSymbolGap + 2, half.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, labels[i].text);
    }
}

} // namespace qb

#include "moc_CopyMoveSwitch.cpp"
