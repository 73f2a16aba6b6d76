/*
 * Draws the rows of the preview list and tests mouse releases against the places of the fold
 * chevron and the eye. The geometry starts from nameRect, which leaves room for the fixed date and
 * size columns; the chevron, symbol and name are then set in by depth. Each call asks m_rows
 * whether a filter is active, because filter mode has taller rows with two lines of text, no
 * indentation and no chevrons. Nothing about a row is stored here: its data comes from the roles
 * of PreviewTreeModel.
 */
#include "PreviewRowDelegate.h"

#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"
#include "PreviewRowFilter.h"
#include "PreviewTreeModel.h"
#include "Symbols.h"

#include <QMouseEvent>
#include <QPainter>

namespace qb {
namespace {
constexpr int kPadding = 16;
constexpr int kSpacing = 6;
constexpr int kChevron = 12;
constexpr int kIcon = 18;
constexpr int kEye = 16;
} // namespace

PreviewRowDelegate::PreviewRowDelegate(PreviewRowFilter *rows, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
{ }

QSize PreviewRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height changes with the filter mode, so a list that has already laid out its rows must
    // do so again; PreviewView::setFilter asks for it.
    return {400, m_rows->filterActive() ? kFilterRowHeight : kRowHeight};
}

int PreviewRowDelegate::indentation(const QModelIndex &index) const
{
    // A row at depth 3 starts 48 pixels further right than one at depth 0.
    return m_rows->filterActive() ? 0 : index.data(PreviewTreeModel::DepthRole).toInt() * 16;
}

QRect PreviewRowDelegate::nameRect(const QRect &row) const
{
    // The name gets what the fixed parts leave: a row 700 wide gives 700 - 32 - 12 - 125 - 85 =
    // 446 pixels.
    return QRect(row.left() + kPadding, row.top(), row.width() - 2 * kPadding - 2 * kSpacing - kDateWidth - kSizeWidth,
                 row.height());
}

QRect PreviewRowDelegate::chevronRect(const QRect &row, const QModelIndex &index) const
{
    if (m_rows->filterActive() || !index.data(PreviewTreeModel::IsDirectoryRole).toBool())
        return {};
    const QRect name = nameRect(row);
    return QRect(name.left() + indentation(index), row.center().y() - kChevron / 2, kChevron, kChevron);
}

QRect PreviewRowDelegate::eyeRect(const QRect &row, const QModelIndex &) const
{
    const QRect name = nameRect(row);
    // Measured from the right end of the name column, so the eye stands in the same place at every
    // depth.
    return QRect(name.right() - kEye, row.center().y() - kEye / 2, kEye, kEye);
}

void PreviewRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view draws its rows with one painter, so the hint, fonts and pens set here have to be
    // undone by restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool folder = index.data(PreviewTreeModel::IsDirectoryRole).toBool();
    const bool filtering = m_rows->filterActive();
    // The row number is that of the filtered model, so stripes still alternate after a fold or a
    // filter hides rows.
    if (selected)
        painter->fillRect(row, Colors::accent());
    else if (index.row() % 2 == 1)
        painter->fillRect(row, Colors::at(Colors::primary(), 0.03));

    const QColor text = selected ? QColor(Qt::white) : Colors::primary();
    const QColor secondary = selected ? Colors::at(Qt::white, 0.9) : Colors::secondary();
    QRect name = nameRect(row);
    int x = name.left() + indentation(index);
    if (!filtering && folder) {
        const bool collapsed = index.data(PreviewTreeModel::CollapsedRole).toBool();
        // Has to stay where chevronRect puts it, since editorEvent tests that rectangle.
        drawSymbol(*painter, QRectF(x, row.center().y() - kChevron / 2.0, kChevron, kChevron),
                   collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), 9,
                   selected ? QColor(Qt::white) : Colors::secondary(), QFont::Bold);
    }
    // Added for files too, so their symbols line up with those of folders at the same depth. At
    // depth 2 in a row starting at 0, the chevron is at 48, the symbol at 65 and the name at 88.
    x += kChevron + 5;
    const QColor iconColor = selected ? QColor(Qt::white) : folder ? Colors::accent() : Colors::secondary();
    drawSymbol(*painter, QRectF(x, row.center().y() - 8, kIcon, 16),
               index.data(PreviewTreeModel::SymbolRole).toString(), 12, iconColor);
    x += kIcon + 5;

    const bool showEye = selected && !folder;
    // The name ends 5 pixels before the eye when that is drawn, and otherwise uses the whole
    // column.
    const int textRight = showEye ? eyeRect(row, index).left() - 5 : name.right();
    const QFont nameFont = uiFont(12.5, folder ? QFont::Medium : QFont::Normal);
    painter->setFont(nameFont);
    painter->setPen(text);
    const QFontMetrics metrics(nameFont);
    // Deep indentation can push x past the right end; the width then stays 0 instead of going
    // negative.
    const int textWidth = qMax(0, textRight - x);
    const QString nameText
        = metrics.elidedText(index.data(PreviewTreeModel::NameRole).toString(), Qt::ElideMiddle, textWidth);
    // Two lines share the 36 pixels: the name from 3 to 20, its folder from 19 to 33. The folder
    // is cut on the left, so the part nearest to the file stays readable.
    if (filtering) {
        painter->drawText(QRect(x, row.top() + 3, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter, nameText);
        const QFont placeFont = uiFont(10);
        painter->setFont(placeFont);
        painter->setPen(selected ? Colors::at(Qt::white, 0.8) : Colors::secondary());
        painter->drawText(QRect(x, row.top() + 19, textWidth, 14), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(placeFont).elidedText(
                              index.data(PreviewTreeModel::ParentLocationRole).toString(), Qt::ElideLeft, textWidth));
    } else {
        painter->drawText(QRect(x, row.top(), textWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter, nameText);
    }
    if (showEye)
        drawSymbol(*painter, eyeRect(row, index), QStringLiteral("eye.fill"), 11, Qt::white);

    painter->setFont(uiFont(11.5));
    painter->setPen(secondary);
    // These widths are also used by PreviewView::makeColumnHeader, which keeps the headings above
    // their columns.
    const QRect date(name.right() + kSpacing, row.top(), kDateWidth, row.height());
    painter->drawText(date, Qt::AlignLeft | Qt::AlignVCenter, index.data(PreviewTreeModel::DateTextRole).toString());
    // Equal digit widths keep the right-aligned sizes comparable from row to row.
    painter->setFont(uiFont(11.5, QFont::Normal, FontDesign::monospaced));
    const QRect size(date.right() + kSpacing, row.top(), kSizeWidth, row.height());
    painter->drawText(size, Qt::AlignRight | Qt::AlignVCenter, index.data(PreviewTreeModel::SizeTextRole).toString());
    painter->restore();
}

// Returns false on every path, so the view carries on with its own handling of the event.
bool PreviewRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    // The row is selected by the view as well: a click on a button also selects its row.
    if (chevronRect(option.rect, index).adjusted(-3, -3, 3, 3).contains(at)) {
        emit chevronClicked(index);
        return false;
    }
    const bool selected = option.state & QStyle::State_Selected;
    if (selected && !index.data(PreviewTreeModel::IsDirectoryRole).toBool() && eyeRect(option.rect, index).contains(at))
        emit eyeClicked(index);
    return false;
}

} // namespace qb

#include "moc_PreviewRowDelegate.cpp"
