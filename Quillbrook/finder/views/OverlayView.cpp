/*
 * Draws the hover overlay and works out which parts of it are solid. cardLayout() turns the
 * model's texts and the window size into the card's rectangle and line breaks; paintEvent() draws
 * from that result, and drawnShape() builds its outline from the same one, so the cut window and
 * the painted card agree. No layout is kept between calls: a change in the model asks for a
 * repaint, and everything is measured again.
 */
#include "OverlayView.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "OverlayModel.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace qb {
namespace {

constexpr qreal kBadge = 92;
constexpr qreal kSpacing = 10;
constexpr qreal kPaddingX = 24;
constexpr qreal kPaddingY = 18;
constexpr qreal kCardMaxWidth = 480;
// Room left below a highlighted tab for the tooltip the file manager shows there.
constexpr qreal kBelowTab = 48;

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// At most two lines; the middle of the text elided when it needs more.
QStringList pathLines(const QString &path, const QFontMetricsF &metrics, qreal width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return {path};
    // Shortens the first line one character at a time, so the break can fall inside a folder name.
    // It keeps at least one character, even when the width is 0.
    int cut = int(path.size());
    while (cut > 1 && metrics.horizontalAdvance(path.left(cut)) > width)
        --cut;
    return {path.left(cut), metrics.elidedText(path.mid(cut), Qt::ElideMiddle, width)};
}

// A name or path as one line: tabs and line feeds in folder names show as blanks.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The texts and sizes that painting and the window's shape share. inner is the card's width less
// its side padding and not below 0; lines stays empty when the model has no path, and the card
// then has no path row or gap.
struct CardLayout {
    QString pill;
    QString hint;
    QString name;
    QStringList lines;
    qreal pillWidth = 0;
    qreal pillHeight = 0;
    qreal inner = 0;
    QRectF card;
};

// Where the card goes in a window of `size`, with the texts it shows.
CardLayout cardLayout(const OverlayModel &model, QSize size)
{
    const QFontMetricsF nameMetrics(uiFont(17, QFont::Bold));
    const QFontMetricsF captionMetrics(uiFont(11));
    const QFontMetricsF pillMetrics(uiFont(11, QFont::DemiBold));
    const QFontMetricsF hintMetrics(uiFont(10));
    CardLayout layout;
    // The text for a place that cannot be opened is the default. A folder is tested before a
    // hidden tab, so its text wins if the model reports both.
    layout.pill = localized(QStringLiteral("Không phải thư mục thật – không chuyển được"));
    if (model.isFolder())
        layout.pill = localized(QStringLiteral("Click để chuyển hộp thoại tới thư mục này"));
    else if (model.isHiddenTab())
        layout.pill = localized(QStringLiteral("Thẻ đang ẩn – click để mở thẻ và chuyển tới đó"));
    layout.hint = localized(QStringLiteral("Giữ Alt để click trình quản lý file như bình thường"));
    layout.name = oneLine(model.name());
    // Left padding, icon, gap, text, right padding: a text 200 wide gives a pill of 238.
    // paintEvent() places the icon and text with the same numbers, so they must change together.
    layout.pillWidth = 10 + 12 + 6 + pillMetrics.horizontalAdvance(layout.pill) + 10;
    // The path counts at its full one-line width, so a long path first widens the card and is
    // broken in two only once the width limits below apply.
    const qreal natural = std::max<qreal>({nameMetrics.horizontalAdvance(layout.name), layout.pillWidth,
                                           hintMetrics.horizontalAdvance(layout.hint),
                                           captionMetrics.horizontalAdvance(oneLine(model.path())), kBadge});
    // With a natural width of 500 in a window 400 wide, the choices are 548, 480 and 384; the card
    // gets 384 and inner is 336. In a window under 16 wide the card's width is 0, not negative.
    const qreal cardWidth
        = std::min<qreal>({natural + 2 * kPaddingX, kCardMaxWidth, qMax<qreal>(0, size.width() - 16)});
    layout.inner = qMax<qreal>(0, cardWidth - 2 * kPaddingX);
    if (!model.path().isEmpty())
        layout.lines = pathLines(oneLine(model.path()), captionMetrics, layout.inner);
    layout.pillHeight = pillMetrics.height() + 8;
    // These terms follow the y steps in paintEvent(); a row added there needs its height and gap
    // here too, or it runs past the card's end.
    qreal cardHeight = kPaddingY + kBadge + kSpacing + nameMetrics.height() + kSpacing + layout.pillHeight + kSpacing
        + hintMetrics.height() + kPaddingY;
    if (!layout.lines.isEmpty())
        cardHeight += captionMetrics.height() * layout.lines.size() + kSpacing;
    // In the middle, or lower down clear of the tab under the pointer, shown or not, and of its
    // tooltip where the window is tall enough.
    qreal top = (size.height() - cardHeight) / 2;
    // For a card 260 high in a window of 600, the middle gives 170. A tab ending at 200 asks for
    // 248, which is under the limit of 332, so the card moves to 248. In a window of 300 a tab
    // ending at 30 asks for 78, but the limit of 32 holds, leaving 8 below the card.
    if (const std::optional<QRect> tab = model.pointedTab())
        top = std::max(top, std::min(tab->bottom() + kBelowTab, size.height() - cardHeight - 8));
    layout.card = QRectF((size.width() - cardWidth) / 2, top, cardWidth, cardHeight);
    return layout;
}

} // namespace

QPainterPath OverlayView::drawnShape(QSize size) const
{
    const QRectF whole(QPointF(), size);
    // The window's rounded outline less the same outline drawn in by kEdge on each side, which
    // leaves a ring 4 wide.
    QPainterPath shape = rounded(whole, 14).subtracted(rounded(whole.adjusted(kEdge, kEdge, -kEdge, -kEdge), 10));
    if (const std::optional<QRect> tab = m_model.highlight())
        shape.addPath(rounded(QRectF(*tab), 7));
    shape.addPath(rounded(cardLayout(m_model, size).card, 16));
    return shape.simplified();
}

OverlayView::OverlayView(OverlayModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_model, &OverlayModel::changed, this, qOverload<>(&QWidget::update));
}

void OverlayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool folder = m_model.isFolder();
    // A hidden tab is not read yet, but a click there shows it and moves the dialog to it.
    const bool moves = folder || m_model.isHiddenTab();
    const QRectF whole = QRectF(rect());
    painter.fillPath(rounded(whole, 14), QColor(0, 0, 0, qRound(0.42 * 255)));
    painter.setPen(QPen(folder ? Colors::at(Colors::accent(), 0.9) : QColor(255, 255, 255, qRound(0.5 * 255)), 2.5));
    painter.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path, so an inset of 1.25 keeps the whole 2.5 line
    // inside the window and within the ring of drawnShape().
    painter.drawPath(rounded(whole.adjusted(1.25, 1.25, -1.25, -1.25), 14));
    if (const std::optional<QRect> tab = m_model.highlight())
        painter.fillPath(rounded(QRectF(*tab), 7), Colors::at(Colors::accent(), 0.55));

    const QFont nameFont = uiFont(17, QFont::Bold);
    const QFont captionFont = uiFont(11);
    const QFont pillFont = uiFont(11, QFont::DemiBold);
    const QFont hintFont = uiFont(10);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF captionMetrics(captionFont);
    const QFontMetricsF pillMetrics(pillFont);
    const QFontMetricsF hintMetrics(hintFont);

    // The fonts above must match those measured in cardLayout(), or the texts no longer fit the
    // places computed for them.
    const CardLayout layout = cardLayout(m_model, size());
    const QString &pill = layout.pill;
    const QString &hint = layout.hint;
    const QString &name = layout.name;
    const QStringList &lines = layout.lines;
    const qreal pillWidth = layout.pillWidth;
    const qreal pillHeight = layout.pillHeight;
    const qreal inner = layout.inner;
    const QRectF card = layout.card;
    painter.fillPath(rounded(card, 16), QColor(0, 0, 0, qRound(0.5 * 255)));

    const qreal centre = card.center().x();
    qreal y = card.top() + kPaddingY;
    const QRectF badge(centre - kBadge / 2, y, kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(folder ? Colors::at(Colors::accent(), 0.3) : QColor(128, 128, 128, qRound(0.3 * 255)));
    painter.drawEllipse(badge);
    // A hidden tab gets the folder symbol on the grey circle: the symbol follows whether a click
    // moves the dialog, the colour whether a folder is known.
    drawSymbol(painter, badge, moves ? QStringLiteral("folder.fill") : QStringLiteral("questionmark.folder"), 46,
               Qt::white);
    y += kBadge + kSpacing;

    painter.setPen(Qt::white);
    painter.setFont(nameFont);
    painter.drawText(QRectF(card.left() + kPaddingX, y, inner, nameMetrics.height()), Qt::AlignCenter,
                     nameMetrics.elidedText(name, Qt::ElideRight, inner));
    y += nameMetrics.height() + kSpacing;

    if (!lines.isEmpty()) {
        painter.setFont(captionFont);
        painter.setPen(QColor(255, 255, 255, qRound(0.85 * 255)));
        for (const QString &line : lines) {
            painter.drawText(QRectF(card.left() + kPaddingX, y, inner, captionMetrics.height()), Qt::AlignCenter, line);
            y += captionMetrics.height();
        }
        y += kSpacing;
    }

    // In a narrow card the pill shrinks to inner and its text is elided. At full width the text's
    // rectangle is the pill less 38, just the measured width of the text.
    const qreal shownPill = qMin(pillWidth, inner);
    const QRectF capsule(centre - shownPill / 2, y, shownPill, pillHeight);
    painter.fillPath(rounded(capsule, pillHeight / 2), QColor(255, 255, 255, qRound(0.15 * 255)));
    const QRectF icon(capsule.left() + 10, capsule.top(), 12, pillHeight);
    drawSymbol(painter, icon,
               moves ? QStringLiteral("cursorarrow.click") : QStringLiteral("exclamationmark.triangle.fill"), 11,
               Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(pillFont);
    const QRectF text(icon.right() + 6, capsule.top(), capsule.right() - 10 - icon.right() - 6, pillHeight);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     pillMetrics.elidedText(pill, Qt::ElideRight, text.width()));
    y += pillHeight + kSpacing;

    painter.setFont(hintFont);
    painter.setPen(QColor(255, 255, 255, qRound(0.7 * 255)));
    painter.drawText(QRectF(card.left() + kPaddingX, y, inner, hintMetrics.height()), Qt::AlignCenter,
                     hintMetrics.elidedText(hint, Qt::ElideRight, inner));
}

} // namespace qb

#include "moc_OverlayView.cpp"
