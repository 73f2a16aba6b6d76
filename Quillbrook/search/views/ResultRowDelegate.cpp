/*
 * Paints a result row straight from the model's roles and keeps no state between rows. paint lays
 * out the background and the icon first, then the chevron and the action hint from the right edge
 * inwards, and gives the text the width that remains. drawName serves both layouts, with and
 * without a folder line, and decides whether the matched part can be highlighted.
 */
#include "ResultRowDelegate.h"

#include "Colors.h"
#include "Fonts.h"
#include "IconCache.h"
#include "NameHighlight.h"
#include "ResultListModel.h"
#include "SearchViewTexts.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>
#include <QTextLayout>

namespace qb {

namespace {

using Role = ResultListModel::Role;

// The name in one line, cut in the middle when too long; the matched part bold (and in the accent
// on a row that is not selected) when the whole name fits.
void drawName(QPainter &p, const QRectF &area, const QModelIndex &index, bool selected, const QColor &ink)
{
    const QString name = index.data(Role::nameRole).toString();
    const QFont font = uiFont(13);
    const QFontMetricsF metrics(font);
    // The range counts positions in the full name, so it is of no use once the name is shortened.
    // Without a match the formats stay empty.
    const auto range
        = nameHighlight(name, index.data(Role::foldedRole).toString(), index.data(Role::queryRole).toString());
    QTextLayout layout(name, font);
    QList<QTextLayout::FormatRange> formats;
    if (range) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // The selected row has the accent as its background, so there the matched part keeps the
        // row's ink and differs by weight alone.
        bold.setForeground(selected ? ink : Colors::accent());
        formats.append({range->start, range->length, bold});
    }
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough not to wrap the name, so naturalTextWidth measures it whole, bold part included.
    line.setLineWidth(1e6);
    layout.endLayout();
    p.setPen(ink);
    if (line.naturalTextWidth() <= area.width()) {
        layout.draw(&p, QPointF(area.left(), area.center().y() - line.height() / 2));
        return;
    }
    // A name that fits in the regular weight but not with its bold part also ends here; elidedText
    // then returns it uncut, without the highlight.
    p.setFont(font);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(name, Qt::ElideMiddle, area.width()));
}

} // namespace

ResultRowDelegate::ResultRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QSize ResultRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight + kRowGap);
}

void ResultRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    // The view draws its rows with one painter, so the pen, font and hints set here must not leak
    // into the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool selected = index.data(Role::isSelectedRole).toBool();
    const bool folder = index.data(Role::isFolderRole).toBool();
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);
    const QRectF row = QRectF(option.rect).adjusted(kListPadding, 0, -kListPadding, -kRowGap);
    const QPainterPath shape = continuousRect(row, 11);
    // Selection comes from the model's role, not from the view's own state, and is tested first,
    // so hovering the selected row changes nothing.
    if (selected) {
        drawShadow(p, shape, Colors::at(Colors::accent(), 0.3), 5, QPointF(0, 2));
        p.fillPath(shape,
                   linearGradient(row, Colors::at(Colors::accent(), 0.88), Colors::accent(),
                                  GradientDirection::topLeftToBottomRight));
    } else if (hovering) {
        p.fillPath(shape, Colors::at(Colors::primary(), 0.07));
    }
    const QColor ink = selected ? QColor(Qt::white) : Colors::primary();
    const QColor quiet = selected ? Colors::at(Qt::white, 0.8) : Colors::secondary();
    const QRectF content = row.adjusted(10, 5, -10, -5);

    const QRectF iconFrame(content.left(), content.center().y() - 13, 26, 26);
    const QPixmap icon
        = IconCache::shared().icon(index.data(Role::pathRole).toString(), index.data(Role::isDirectoryRole).toBool(),
                                   index.data(Role::isPackageRole).toBool());
    p.drawPixmap(iconFrame, icon, QRectF(icon.rect()));

    // The right limit of the space still free; the chevron and the hint each move it left, leaving
    // a gap of 10.
    qreal right = content.right();
    if (folder) {
        const QRectF chevron(right - 10, content.top(), 10, content.height());
        drawSymbol(p, chevron, QStringLiteral("chevron.right"), 11,
                   selected ? Colors::at(Qt::white, 0.9) : Colors::secondary(), QFont::DemiBold);
        right = chevron.left() - 10;
    }
    if (selected) {
        const QFont hintFont = uiFont(10, QFont::DemiBold);
        const QString hint = SearchViewTexts::actionHint(folder);
        const qreal width = QFontMetricsF(hintFont).horizontalAdvance(hint) + 12;
        const qreal height = QFontMetricsF(hintFont).height() + 4;
        const QRectF pill(right - width, content.center().y() - height / 2, width, height);
        p.fillPath(capsule(pill), Colors::at(Qt::white, 0.22));
        p.setFont(hintFont);
        p.setPen(ink);
        p.drawText(pill, Qt::AlignCenter, hint);
        right = pill.left() - 10;
    }

    const qreal textLeft = iconFrame.right() + 10;
    // With option.rect from 0 to 300, content runs from 16 to 284 and the text starts at 52: an
    // unselected file gets 232 pixels, an unselected folder 212. In a very narrow list the width
    // stops at 0.
    const QRectF textArea(textLeft, content.top(), qMax<qreal>(0, right - 6 - textLeft + 6), content.height());
    const QString relativeDir = index.data(Role::relativeDirRole).toString();
    if (relativeDir.isEmpty()) {
        drawName(p, textArea, index, selected, ink);
    } else {
        const qreal nameHeight = QFontMetricsF(uiFont(13)).height();
        const QFont dirFont = uiFont(11);
        const qreal dirHeight = QFontMetricsF(dirFont).height();
        // Centres both lines as one block: heights of 16 and 14 make it 31 high, starting 15.5
        // above the middle.
        const qreal top = textArea.center().y() - (nameHeight + 1 + dirHeight) / 2;
        drawName(p, QRectF(textArea.left(), top, textArea.width(), nameHeight), index, selected, ink);
        const QRectF dirLine(textArea.left(), top + nameHeight + 1, textArea.width(), dirHeight);
        drawSymbol(p, QRectF(dirLine.left(), dirLine.top(), 11, dirLine.height()), QStringLiteral("folder"), 9, quiet);
        p.setFont(dirFont);
        p.setPen(quiet);
        const QRectF dirText = dirLine.adjusted(14, 0, 0, 0);
        // Cut from the left, so the folders nearest the entry stay readable.
        p.drawText(dirText, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(dirFont).elidedText(relativeDir, Qt::ElideLeft, dirText.width()));
    }
    p.restore();
}

} // namespace qb

#include "moc_ResultRowDelegate.cpp"
