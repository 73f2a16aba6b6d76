/*
 * Draws a preview card by hand and reports pointer events to the shared PreviewState. The card
 * holds no hover flag: entering or leaving is told to the state, and its hoverChanged signal makes
 * the card compare the hovered id with its window's id, switch its buttons and repaint. Clicks run
 * the state's optional callbacks with the card's window. Painting goes from the clipped thumbnail
 * to the border, the badge and the title row, and later steps rely on the painter state that
 * earlier ones leave.
 */
#include "WindowCard.h"

#include "CardContent.h"
#include "Localized.h"
#include "PreviewState.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace qb {
namespace {

constexpr int kButtonSide = 16;
constexpr int kInset = 7;

} // namespace

WindowCard::WindowCard(std::shared_ptr<WindowInfo> window, PreviewState &state, const QString &captureReason,
                       QWidget *parent)
    : QWidget(parent)
    , m_window(std::move(window))
    , m_state(state)
    , m_captureReason(captureReason)
{
    // The widget's size is fixed once, from the card size at this moment, while painting asks the
    // state again, so another card size needs a new card. A 200 by 120 thumbnail gives a 200 by
    // 142 widget: 6 for the gap and 16 for the title.
    const QSize thumb = m_state.cardSize();
    setFixedSize(thumb.width(), thumb.height() + kSpacing + kTitleHeight);
    setToolTip(m_window->title());
    setAttribute(Qt::WA_Hover);
    m_close = makeButton(QColor(255, 95, 87), QStringLiteral("×"), localized(QStringLiteral("Đóng cửa sổ")));
    m_minimize = makeButton(QColor(254, 188, 46), QStringLiteral("–"), localized(QStringLiteral("Thu nhỏ")));
    m_close->move(kInset, kInset);
    m_minimize->move(kInset + kButtonSide + 6, kInset);
    // The callback is looked up at click time, so it may be set or replaced after the card is
    // built.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_state.onClose)
            m_state.onClose(m_window);
    });
    connect(m_minimize, &QToolButton::clicked, this, [this] {
        if (m_state.onMinimize)
            m_state.onMinimize(m_window);
    });
    // The window is shared and may outlive the card; with the card as receiver, Qt drops the
    // connection when the card goes.
    connect(m_window.get(), &WindowInfo::imageChanged, this, qOverload<>(&QWidget::update));
    connect(&m_state, &PreviewState::hoverChanged, this, &WindowCard::hoverChanged);
    // The signal tells only of later changes, so a card built for an already hovered window takes
    // its state here.
    hoverChanged();
}

// The button is a child of the card and is deleted with it. The tip is also the accessible name,
// since the text is a bare symbol.
QToolButton *WindowCard::makeButton(const QColor &fill, const QString &symbol, const QString &tip)
{
    auto *button = new QToolButton(this);
    button->setText(symbol);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setCursor(Qt::ArrowCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px;"
                                         " color: rgba(0,0,0,178); font-weight: bold; font-size: 10px; padding: 0; }")
                              .arg(fill.name())
                              .arg(kButtonSide / 2));
    return button;
}

bool WindowCard::isHovered() const
{
    return m_state.hoveredID() == m_window->id();
}

void WindowCard::hoverChanged()
{
    const bool hovered = isHovered();
    m_close->setVisible(hovered);
    m_minimize->setVisible(hovered);
    update();
}

void WindowCard::enterEvent(QEnterEvent *)
{
    m_state.cardEntered(m_window);
}

// Moving onto one of the card's own buttons sends no leave event, because they are its children,
// so the buttons do not vanish under the pointer.
void WindowCard::leaveEvent(QEvent *)
{
    m_state.cardLeft(m_window);
}

// Selecting happens on release inside the card, so a press can be abandoned by dragging out.
void WindowCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_state.onSelect)
        m_state.onSelect(m_window);
}

void WindowCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize thumb = m_state.cardSize();
    const QRect area(0, 0, thumb.width(), thumb.height());
    const bool hovered = isHovered();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(area), kRadius, kRadius);
    painter.save();
    painter.setClipPath(shape);
    paintThumbnail(painter, area);
    // Ends the clip, so the border is not cut by it, and drops the pen, brush and hints set for
    // the thumbnail.
    painter.restore();
    if (hovered) {
        QLinearGradient border(area.topLeft(), area.bottomRight());
        border.setColorAt(0, palette().color(QPalette::Highlight));
        border.setColorAt(1, QColor(175, 82, 222, 204));
        painter.setPen(QPen(QBrush(border), 2.5));
    } else {
        painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    paintBadge(painter, area);

    // The title row, under the thumbnail.
    QRect title(0, thumb.height() + kSpacing, thumb.width(), kTitleHeight);
    const QIcon icon = m_window->appIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, QRect(title.left(), title.top() + 2, 12, 12));
        title.setLeft(title.left() + 16);
    }
    // The badge may have left its own font on the painter, so both size and weight are set again.
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(hovered ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(palette().color(hovered ? QPalette::WindowText : QPalette::PlaceholderText));
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignHCenter,
                     QFontMetrics(font).elidedText(m_window->title(), Qt::ElideMiddle, title.width()));
}

void WindowCard::paintThumbnail(QPainter &painter, const QRect &area)
{
    const CardContent content = cardContent(*m_window, m_captureReason);
    if (content == CardContent::image) {
        // Scaled to fill, the overflow cropped by the clip.
        const QImage image = m_window->image();
        // The larger of the two scale factors wins: a 1600 by 900 image in a 200 by 150 area
        // becomes 266 by 150, losing about 33 pixels on either side.
        const QSize scaled = image.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        return;
    }
    if (content == CardContent::loading) {
        painter.fillRect(area, QColor(128, 128, 128, 26));
        // A still ring segment: the thumbnail is on its way.
        const QRect ring(area.center().x() - 8, area.center().y() - 8, 16, 16);
        painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock:
        // this starts at the top and leaves the upper right quarter open.
        painter.drawArc(ring, 90 * 16, 270 * 16);
        return;
    }
    paintPlaceholder(painter, area, cardPlaceholderText(content, m_captureReason));
}

void WindowCard::paintPlaceholder(QPainter &painter, const QRect &area, const QString &text)
{
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, QColor(128, 128, 128, 46));
    fill.setColorAt(1, QColor(128, 128, 128, 20));
    painter.fillRect(area, fill);
    const QIcon icon = m_window->appIcon();
    const int iconSide = icon.isNull() ? 22 : 40;
    QFont font = painter.font();
    font.setPixelSize(10);
    const QRect textBox(area.left() + 10, 0, area.width() - 20, area.height());
    // Measured with the font, width and wrapping used for drawing below; if they differed, the
    // text could wrap to more lines than the height reserved here.
    const QRect textRect = QFontMetrics(font).boundingRect(textBox, Qt::AlignHCenter | Qt::TextWordWrap, text);
    // Centres icon, gap and text as one block: with a centre at 59, a 40 pixel icon and 26 pixels
    // of text, the block is 72 high and starts at 23.
    const int top = area.center().y() - (iconSide + 6 + textRect.height()) / 2;
    const QRect iconRect(area.center().x() - iconSide / 2, top, iconSide, iconSide);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    if (icon.isNull()) {
        // A window outline stands for the missing icon.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(iconRect).adjusted(1, 3, -1, -3), 3, 3);
        painter.drawLine(iconRect.left() + 1, iconRect.top() + 8, iconRect.right() - 1, iconRect.top() + 8);
    } else {
        painter.setOpacity(0.9);
        icon.paint(&painter, iconRect);
        painter.setOpacity(1);
    }
    painter.setFont(font);
    painter.drawText(QRect(textBox.left(), top + iconSide + 6, textBox.width(), textRect.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, text);
}

void WindowCard::paintBadge(QPainter &painter, const QRect &area)
{
    const QString text = cardBadgeText(cardBadge(*m_window));
    if (text.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    // Leaves 6 pixels on either side of the text; the badge grows leftwards from its fixed right
    // edge.
    const int width = QFontMetrics(font).horizontalAdvance(text) + 12;
    const QRect badge(area.right() - kInset - width, area.top() + kInset, width, 15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(badge, 7.5, 7.5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace qb

#include "moc_WindowCard.cpp"
