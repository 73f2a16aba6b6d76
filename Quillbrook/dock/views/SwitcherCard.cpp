/*
 * Paints one cell of the window switcher by hand and turns a click on it into a pick. The card
 * keeps no selection of its own: it compares its fixed index with the selected index in the shared
 * SwitcherState, and repaints when that index or its window's image changes. paintEvent lays the
 * parts down from back to front and leaves the picture's content to paintPicture, which draws
 * under a rounded clip. The size is taken from the state once, at construction, so a new card size
 * calls for new cards.
 */
#include "SwitcherCard.h"

#include "Localized.h"
#include "SwitcherState.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qb {

SwitcherCard::SwitcherCard(std::shared_ptr<WindowInfo> window, int index, SwitcherState &state, QWidget *parent)
    : QWidget(parent)
    , m_window(std::move(window))
    , m_index(index)
    , m_state(state)
{
    setFixedSize(sizeFor(m_state.cardSize()));
    // The painted title may be elided, so the tooltip carries the full text.
    setToolTip(titleText());
    connect(m_window.get(), &WindowInfo::imageChanged, this, qOverload<>(&QWidget::update));
    connect(&m_state, &SwitcherState::selectedIndexChanged, this, qOverload<>(&QWidget::update));
}

// Padding goes on both sides, and the title line with its gap sits below the picture: 200 x 120
// becomes 216 wide and 8 + 120 + 6 + 15 + 8 = 157 high.
QSize SwitcherCard::sizeFor(QSize pictureSize)
{
    return {pictureSize.width() + 2 * kPadding, kPadding + pictureSize.height() + kSpacing + kTitleHeight + kPadding};
}

bool SwitcherCard::isSelected() const
{
    return m_state.selectedIndex() == m_index;
}

QString SwitcherCard::titleText() const
{
    const QString title = m_window->title();
    return title.isEmpty() ? localized(QStringLiteral("Không tiêu đề")) : title;
}

void SwitcherCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the card cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_state.pick(m_index);
}

void SwitcherCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isSelected();
    const QColor accent = palette().color(QPalette::Highlight);
    if (selected) {
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        QColor top = accent;
        top.setAlphaF(0.30f);
        fill.setColorAt(0, top);
        fill.setColorAt(1, QColor(175, 82, 222, 36));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    }

    const QSize size = m_state.cardSize();
    const QRect picture(kPadding, kPadding, size.width(), size.height());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(picture), kPictureRadius, kPictureRadius);
    // The clip must be gone before the badge is drawn, because the badge reaches past the
    // picture's edge.
    painter.save();
    painter.setClipPath(shape);
    paintPicture(painter, picture);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    if (selected) {
        // A stroke is centred on its path, so an inset of half the pen's width keeps the whole
        // outline inside the picture.
        painter.setPen(QPen(accent, 3));
        painter.drawRoundedRect(QRectF(picture).adjusted(1.5, 1.5, -1.5, -1.5), kPictureRadius - 1.5,
                                kPictureRadius - 1.5);
    } else {
        painter.setPen(QPen(QColor(255, 255, 255, 38), 1));
        painter.drawRoundedRect(QRectF(picture).adjusted(0.5, 0.5, -0.5, -0.5), kPictureRadius, kPictureRadius);
    }

    // The program's icon overhangs the picture's lower right corner.
    const QIcon icon = m_window->appIcon();
    if (!icon.isNull()) {
        // The badge ends 5 pixels beyond the picture on both axes, which still fits in the card's
        // padding of 8.
        const QRect badge(picture.right() - 30 + 6, picture.bottom() - 30 + 6, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(badge.adjusted(2, 4, -2, 0));
        icon.paint(&painter, badge);
    }

    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(palette().color(selected ? QPalette::WindowText : QPalette::PlaceholderText));
    // QRect::bottom() is the last row inside the picture, hence the + 1.
    const QRect title(kPadding, picture.bottom() + 1 + kSpacing, size.width(), kTitleHeight);
    painter.drawText(title, Qt::AlignCenter,
                     QFontMetrics(font).elidedText(titleText(), Qt::ElideMiddle, title.width()));
}

void SwitcherCard::paintPicture(QPainter &painter, const QRect &area)
{
    const QImage image = m_window->image();
    if (!image.isNull()) {
        // Scaled to fill, the overflow cropped by the clip.
        const QSize scaled = image.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled image, so an overflow is cut equally on both sides: 400 x 300 in an
        // area of 200 x 100 scales to 200 x 150 and starts 25 pixels above it.
        const QRect target(area.x() + (area.width() - scaled.width()) / 2,
                           area.y() + (area.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        return;
    }
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, QColor(128, 128, 128, 46));
    fill.setColorAt(1, QColor(128, 128, 128, 20));
    painter.fillRect(area, fill);
    const QIcon icon = m_window->appIcon();
    if (!icon.isNull()) {
        painter.setOpacity(0.8);
        icon.paint(&painter, QRect(area.center().x() - 26, area.center().y() - 26, 52, 52));
        painter.setOpacity(1);
        return;
    }
    // A still ring segment: the picture is on its way.
    const QRect ring(area.center().x() - 8, area.center().y() - 8, 16, 16);
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 2, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree, anticlockwise: from twelve o'clock through 270
    // degrees, leaving the upper right quarter open.
    painter.drawArc(ring, 90 * 16, 270 * 16);
}

} // namespace qb

#include "moc_SwitcherCard.cpp"
