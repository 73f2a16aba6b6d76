/*
 * Builds the header and the scrolling row once, then follows the state's signals: a change of
 * program rewrites the header, and a change of windows deletes all cards and makes new ones.
 * sizeHint works from the state's card size and window count, not from the row as laid out, so the
 * owner can ask for it as soon as the state is filled. The outer margin is kept free of widgets,
 * and paintEvent lets the shadow fall there.
 */
#include "PreviewContentView.h"

#include "FloatingWindow.h"
#include "Localized.h"
#include "PanelBackdrop.h"
#include "PreviewState.h"
#include "WindowCapture.h"
#include "WindowCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {
namespace {

// The header's share in sizeHint, equal to the height of the icon.
constexpr int kHeaderHeight = 20;
constexpr int kRowPadding = 4;

} // namespace

PreviewContentView::PreviewContentView(PreviewState &state, int cornerRadius, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::BypassWindowManagerHint)
    , m_state(state)
    , m_cornerRadius(cornerRadius)
{
    // Together with the no-focus window flag this leaves the keyboard focus where it was when the
    // panel appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    (new FloatingWindow(this, WindowRole::utility))->setShape(FloatingWindow::roundedRect(kOuterMargin, cornerRadius));
    setObjectName(QStringLiteral("previewPanel"));

    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    m_name = new QLabel(this);
    QFont nameFont = font();
    nameFont.setPixelSize(13);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    m_count = new QLabel(this);
    m_count->setStyleSheet(QStringLiteral("QLabel { font-size: 10px; font-weight: bold; padding: 1px 6px;"
                                          " border-radius: 7px; background: rgba(128,128,128,40); }"));
    m_hint = new QLabel(localized(QStringLiteral("Click để chuyển")), this);
    m_hint->setStyleSheet(QStringLiteral("QLabel { font-size: 10px; color: palette(placeholder-text); }"));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->setSpacing(8);
    header->addWidget(m_icon);
    header->addWidget(m_name);
    header->addWidget(m_count);
    header->addStretch();
    header->addWidget(m_hint);

    // Made without a parent: setWidget below hands it to the scroll area, which owns it from then
    // on.
    m_row = new QWidget;
    m_row->setAttribute(Qt::WA_TranslucentBackground);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(kRowPadding, 0, kRowPadding, kRowPadding);
    m_rowLayout->setSpacing(kCardSpacing);
    // The row keeps the size its cards need however narrow the scroll area becomes, so the cards
    // scroll instead of being squeezed.
    m_rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Both bars stay off, and sizeHint reserves no room for them.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_row);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));

    auto *column = new QVBoxLayout(this);
    const int margin = kOuterMargin + kInnerMargin;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    column->addLayout(header);
    column->addWidget(m_scroll, 1);

    connect(&m_state, &PreviewState::appChanged, this, &PreviewContentView::updateHeader);
    connect(&m_state, &PreviewState::windowsChanged, this, &PreviewContentView::rebuildCards);
    // The signals tell only of later changes, so what the state already holds is drawn here; a
    // view made again for another language gets its cards this way.
    updateHeader();
    rebuildCards();
}

QString PreviewContentView::countText() const
{
    return m_count->text();
}

QString PreviewContentView::hintText() const
{
    return m_hint->text();
}

void PreviewContentView::updateHeader()
{
    const QIcon icon = m_state.appIcon();
    m_icon->setVisible(!icon.isNull());
    m_icon->setPixmap(icon.pixmap(20, 20));
    m_name->setText(m_state.appName());
}

void PreviewContentView::rebuildCards()
{
    qDeleteAll(m_cards);
    m_cards.clear();
    const DesktopAvailability capture = windowCapture().availability();
    // Asked once for the whole row; the reason stays empty while capture is available.
    const QString captureReason = capture.available ? QString() : capture.reason;
    for (const std::shared_ptr<WindowInfo> &window : m_state.windows()) {
        auto *card = new WindowCard(window, m_state, captureReason, m_row);
        m_rowLayout->addWidget(card, 0, Qt::AlignVCenter);
        m_cards.append(card);
    }
    m_count->setText(QString::number(m_state.windows().size()));
    m_row->adjustSize();
    updateGeometry();
}

QSize PreviewContentView::sizeHint() const
{
    const QSize card = m_state.cardSize();
    const qsizetype count = m_state.windows().size();
    const int cardHeight = card.height() + WindowCard::kSpacing + WindowCard::kTitleHeight;
    // Three cards 200 wide take 600 + 2 * 12 + 2 * 4 = 632, and the margins below add 2 * (22 +
    // 12) = 68, which makes 700. With no windows the number of gaps stops at 0 instead of becoming
    // -1.
    const int rowWidth
        = int(count) * card.width() + int(std::max<qsizetype>(count - 1, 0)) * kCardSpacing + 2 * kRowPadding;
    const int margins = 2 * (kOuterMargin + kInnerMargin);
    // The header is the column's first item; a long program name can make it wider than the cards,
    // and the panel then follows it.
    const int headerWidth = layout() ? layout()->itemAt(0)->sizeHint().width() : 0;
    // The 10 repeats the column's spacing between header and row, so the two must change together.
    return {std::max(rowWidth, headerWidth) + margins, kHeaderHeight + 10 + cardHeight + kRowPadding + margins};
}

void PreviewContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The same inset and radius as the shape given to FloatingWindow, so the painted body and the
    // shape coincide.
    const QRectF card = QRectF(rect()).adjusted(kOuterMargin, kOuterMargin, -kOuterMargin, -kOuterMargin);
    paintPanelBackdrop(painter, card, m_cornerRadius, palette(), PanelShadow{12, 8, 6});
}

} // namespace qb

#include "moc_PreviewContentView.cpp"
