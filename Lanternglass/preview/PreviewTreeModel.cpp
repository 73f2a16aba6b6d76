/*
 * Serves one listing as flat rows and keeps the set of folded folders, by path, beside them.
 * setResult replaces both and starts folding the names for the filter on a worker, whose answer
 * foldedName fetches when first asked. Later changes of the folded set go through setCollapsed,
 * which reports the rows that changed and then the set as a whole. Hiding rows is left to whoever
 * listens to collapsedChanged.
 */
#include "PreviewTreeModel.h"

#include "ByteCountText.h"
#include "Loc.h"
#include "PreviewRows.h"

#include <QtConcurrent/QtConcurrentRun>

namespace qb {
namespace {

QStringList foldedNames(const QList<PreviewItem> &items)
{
    QStringList names;
    names.reserve(items.size());
    for (const PreviewItem &item : items)
        names.append(foldedForFilter(item.name));
    return names;
}

} // namespace

PreviewTreeModel::PreviewTreeModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void PreviewTreeModel::setResult(const PreviewResult &result)
{
    // Everything is replaced: a new listing shares no row with the old one.
    beginResetModel();
    m_result = result;
    m_collapsed.clear();
    m_foldedNames.clear();
    // The worker reads its own copy of the rows: the list is shared, never changed in place.
    m_folding = QtConcurrent::run(foldedNames, m_result.items);
    endResetModel();
    // Sent even when nothing was folded, so that PreviewRowFilter drops the prefixes it built from
    // the old listing.
    emit collapsedChanged();
}

const QString &PreviewTreeModel::foldedName(int row) const
{
    // result() blocks until the worker is done; the names are then kept, so later rows cost a
    // lookup.
    if (m_foldedNames.isEmpty())
        m_foldedNames = m_folding.result();
    return m_foldedNames[row];
}

int PreviewTreeModel::rowOf(const QUuid &id) const
{
    for (int row = 0; row < m_result.items.size(); ++row) {
        if (m_result.items[row].id == id)
            return row;
    }
    return -1;
}

bool PreviewTreeModel::isCollapsed(int row) const
{
    return m_result.items[row].isDirectory && m_collapsed.contains(m_result.items[row].relativePath);
}

void PreviewTreeModel::toggleCollapsed(int row)
{
    if (row < 0 || row >= m_result.items.size() || !m_result.items[row].isDirectory)
        return;
    // Works on a copy, because setCollapsed has to compare the new set with the current one.
    QSet<QString> collapsed = m_collapsed;
    const QString &path = m_result.items[row].relativePath;
    // remove() is false when the path was not in the set, which means the folder was open.
    if (!collapsed.remove(path))
        collapsed.insert(path);
    setCollapsed(std::move(collapsed));
}

void PreviewTreeModel::collapseAll()
{
    QSet<QString> collapsed;
    for (const PreviewItem &item : m_result.items) {
        // Deeper folders need no entry: their rows lie under a top-level one and are hidden with
        // it. Opening that one again shows them unfolded.
        if (item.isDirectory && item.depth == 0)
            collapsed.insert(item.relativePath);
    }
    setCollapsed(std::move(collapsed));
}

void PreviewTreeModel::expandAll()
{
    setCollapsed({});
}

void PreviewTreeModel::setCollapsed(QSet<QString> collapsed)
{
    if (collapsed == m_collapsed)
        return;
    // The new set is in place before the signals go out, so a view that answers dataChanged by
    // reading CollapsedRole gets the new state.
    const QSet<QString> before = std::exchange(m_collapsed, std::move(collapsed));
    for (int row = 0; row < m_result.items.size(); ++row) {
        const PreviewItem &item = m_result.items[row];
        if (item.isDirectory && before.contains(item.relativePath) != m_collapsed.contains(item.relativePath))
            emit dataChanged(index(row), index(row), {CollapsedRole});
    }
    emit collapsedChanged();
}

int PreviewTreeModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a list have no children.
    return parent.isValid() ? 0 : int(m_result.items.size());
}

QVariant PreviewTreeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PreviewItem &item = m_result.items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return item.name;
    case RelativePathRole: return item.relativePath;
    case DepthRole: return item.depth;
    case IsDirectoryRole: return item.isDirectory;
    case SymbolRole: return iconForExtension(item);
    case DateTextRole: return item.modified ? formatDate(*item.modified) : QStringLiteral("--");
    case SizeTextRole: return item.isDirectory ? QStringLiteral("--") : byteCountText(item.size);
    case CollapsedRole: return isCollapsed(index.row());
    case ParentLocationRole: return parentLocation(item, m_result);
    case IdRole: return item.id;
    default: return {};
    }
}

QHash<int, QByteArray> PreviewTreeModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{NameRole, "name"},
                  {RelativePathRole, "relativePath"},
                  {DepthRole, "depth"},
                  {IsDirectoryRole, "isDirectory"},
                  {SymbolRole, "symbol"},
                  {DateTextRole, "dateText"},
                  {SizeTextRole, "sizeText"},
                  {CollapsedRole, "collapsed"},
                  {ParentLocationRole, "parentLocation"},
                  {IdRole, "id"}});
    return names;
}

} // namespace qb

#include "moc_PreviewTreeModel.cpp"
