/*
 * Presents the page slots as list rows and turns each new page list into the row signals a view
 * needs. setPages() matches slots by id, so ids must be unique within a list; its passes run in a
 * fixed order because each relies on the rows the one before left. Selection is not stored here:
 * data() asks m_selection, and selectionToggled() announces the rows whose state changed.
 */
#include "PDFPageListModel.h"

#include "Localized.h"
#include "PDFPageSelection.h"
#include "SourcePalette.h"

#include <QFileInfo>
#include <QHash>

namespace qb {

namespace {

// Used for blank pages and for pages whose source is not found.
const QColor blankColor(142, 142, 147);

QList<QUuid> idsOf(const QList<MergePage> &pages)
{
    QList<QUuid> ids;
    ids.reserve(pages.size());
    for (const MergePage &p : pages)
        ids.append(p.id);
    return ids;
}

} // namespace

PDFPageListModel::PDFPageListModel(SourceLookup sources, QObject *parent)
    : QAbstractListModel(parent)
    , m_sources(std::move(sources))
{ }

int PDFPageListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant PDFPageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MergePage &page = m_pages[index.row()];
    switch (role) {
    case Qt::DisplayRole: return label(page);
    case IdRole: return page.id;
    case SourceIdRole: return page.sourceID;
    case PageIndexRole: return page.pageIndex;
    case NumberRole: return index.row() + 1;
    case RotationRole: return page.rotation;
    case BlankRole: return page.isBlank();
    // Without a selection object every row reads as unselected.
    case SelectedRole: return m_selection && m_selection->contains(page.id);
    case ThumbnailKeyRole: return thumbnailKey(page);
    case SourceColorRole: {
        const MergeSource *source = page.isBlank() ? nullptr : m_sources(page.sourceID);
        return source ? sourceColor(source->colorIndex) : blankColor;
    }
    default: return {};
    }
}

QHash<int, QByteArray> PDFPageListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{IdRole, "id"},
                  {SourceIdRole, "sourceId"},
                  {PageIndexRole, "pageIndex"},
                  {NumberRole, "number"},
                  {RotationRole, "rotation"},
                  {BlankRole, "blank"},
                  {SelectedRole, "selected"},
                  {ThumbnailKeyRole, "thumbnailKey"},
                  {SourceColorRole, "sourceColor"}});
    return names;
}

QString PDFPageListModel::label(const MergePage &page) const
{
    const MergeSource *source = page.isBlank() ? nullptr : m_sources(page.sourceID);
    if (!source)
        return localized(QStringLiteral("Trang trắng"));
    // In Vietnamese, page index 0 of "Report.pdf" reads "Report · tr. 1".
    return localizedFormat(QStringLiteral("%@ · tr. %@"),
                           {QFileInfo(source->url).completeBaseName(), QString::number(page.pageIndex + 1)});
}

int PDFPageListModel::rowOf(const QUuid &id) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].id == id)
            return i;
    return -1;
}

void PDFPageListModel::setSelection(const PDFPageSelection *selection)
{
    // Ends the old selection's signals to this model, so its later changes no longer reach the
    // rows.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (selection)
        connect(selection, &PDFPageSelection::selectedChanged, this, &PDFPageListModel::selectionToggled);
}

// Rows change in four passes, each leaving a valid model: gone rows out, kept rows into their
// new order, new rows in, changed slots updated.
void PDFPageListModel::setPages(const QList<MergePage> &pages)
{
    removeRowsNotIn(pages);
    // After the removal m_pages holds just the staying rows. `order` then lists exactly their ids
    // in the new sequence, which reorderAs() depends on.
    QSet<QUuid> kept;
    for (const MergePage &p : std::as_const(m_pages))
        kept.insert(p.id);
    QList<QUuid> order;
    for (const MergePage &p : pages)
        if (kept.contains(p.id))
            order.append(p.id);
    reorderAs(order);
    insertRowsFrom(pages);
    updateRowsFrom(pages);
}

void PDFPageListModel::removeRowsNotIn(const QList<MergePage> &pages)
{
    QSet<QUuid> wanted;
    for (const MergePage &p : pages)
        wanted.insert(p.id);
    // From the end, so the rows of a block still to come keep their numbers.
    for (int last = int(m_pages.size()) - 1; last >= 0;) {
        if (wanted.contains(m_pages[last].id)) {
            --last;
            continue;
        }
        // Widens the block upwards so neighbours leave in one signal. With rows A to E and only A
        // and D wanted, E goes first, then B and C together.
        int first = last;
        while (first > 0 && !wanted.contains(m_pages[first - 1].id))
            --first;
        beginRemoveRows({}, first, last);
        m_pages.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
}

// `order` holds the ids of the rows, each once. Walks the rows from the top; where a row is not
// the one wanted there, the wanted one is moved up together with the rows that follow it in both
// orders.
void PDFPageListModel::reorderAs(const QList<QUuid> &order)
{
    // `first` is the block's row at the time of its own move, with the earlier moves already done.
    struct Move {
        int first;
        int count;
        int to;
    };
    // The moves are worked out on a copy of the ids before anything is signalled, so the plan can
    // still be dropped for a single layout change.
    QList<QUuid> current = idsOf(m_pages);
    QList<Move> moves;
    for (int i = 0; i < current.size();) {
        if (current[i] == order[i]) {
            ++i;
            continue;
        }
        // Reached only when one more move is needed: exactly moveLimit moves are still made one by
        // one.
        if (moves.size() == moveLimit) {
            relayoutAs(order);
            return;
        }
        // Rows above i are already right, so the search starts below it. It succeeds because both
        // lists hold the same ids.
        const int from = int(current.indexOf(order[i], i + 1));
        int count = 1;
        // From A B C D E to C D A B E, C is found at row 2 and D follows it in both orders, so one
        // move of 2 rows to row 0 does it all.
        while (from + count < current.size() && current[from + count] == order[i + count])
            ++count;
        std::rotate(current.begin() + i, current.begin() + from, current.begin() + from + count);
        moves.append({from, count, i});
        i += count;
    }
    for (const Move &m : std::as_const(moves)) {
        // A block only moves up, so `to` lies above `first` and outside the block, as
        // beginMoveRows() requires.
        beginMoveRows({}, m.first, m.first + m.count - 1, {}, m.to);
        std::rotate(m_pages.begin() + m.to, m_pages.begin() + m.first, m_pages.begin() + m.first + m.count);
        endMoveRows();
    }
}

void PDFPageListModel::relayoutAs(const QList<QUuid> &order)
{
    emit layoutAboutToBeChanged();
    QHash<QUuid, int> rowFor;
    for (int i = 0; i < order.size(); ++i)
        rowFor.insert(order[i], i);
    // Persistent indexes are mapped through the page ids, so what a view holds on to follows its
    // page. This needs the old rows and must come before m_pages is replaced.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex &index : from)
        to.append(this->index(rowFor.value(m_pages[index.row()].id), index.column()));
    QList<MergePage> reordered(m_pages.size());
    for (const MergePage &p : std::as_const(m_pages))
        reordered[rowFor.value(p.id)] = p;
    m_pages = reordered;
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

// The rows are now the kept slots in their new order: each run of new ids goes in where it stands.
void PDFPageListModel::insertRowsFrom(const QList<MergePage> &pages)
{
    for (int i = 0; i < pages.size();) {
        const bool atEnd = i >= m_pages.size();
        if (!atEnd && m_pages[i].id == pages[i].id) {
            ++i;
            continue;
        }
        // Extends the run to the next kept row, or to the end when none is left. With rows A B and
        // pages A X Y B, X and Y go in together as rows 1 and 2.
        int end = i + 1;
        while (end < pages.size() && (atEnd || pages[end].id != m_pages[i].id))
            ++end;
        beginInsertRows({}, i, end - 1);
        m_pages = m_pages.first(i) + pages.mid(i, end - i) + m_pages.sliced(i);
        endInsertRows();
        i = end;
    }
}

void PDFPageListModel::updateRowsFrom(const QList<MergePage> &pages)
{
    QList<int> changed;
    // Both lists now have the same ids in the same order, so row i is compared with its own slot.
    // An empty role list in the signal below means that any role may have changed.
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] != pages[i]) {
            m_pages[i] = pages[i];
            changed.append(i);
        }
    }
    signalRows(changed, {});
}

// One dataChanged per run of neighbouring rows; `rows` ascending.
void PDFPageListModel::signalRows(const QList<int> &rows, const QList<int> &roles)
{
    // Rows 2, 3, 4 and 7 give two signals, 2 to 4 and 7 alone. An empty list gives none.
    for (int k = 0; k < rows.size();) {
        int end = k + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        emit dataChanged(index(rows[k]), index(rows[end - 1]), roles);
        k = end;
    }
}

void PDFPageListModel::selectionToggled(const QSet<QUuid> &ids)
{
    QList<int> rows;
    for (int i = 0; i < m_pages.size(); ++i)
        if (ids.contains(m_pages[i].id))
            rows.append(i);
    // Naming only SelectedRole tells views that labels and thumbnails are unchanged.
    signalRows(rows, {SelectedRole});
}

} // namespace qb

#include "moc_PDFPageListModel.cpp"
