#include "ResultListModel.h"

#include "IndexPaths.h"

namespace qb {

namespace {

// True when every row of `part` appears in `whole`, in the same order.
bool isSubsequence(const FileItems &part, const FileItems &whole)
{
    qsizetype at = 0;
    for (const FileItem &item : part) {
        while (at < whole.size() && whole[at].id != item.id)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

bool sameLook(const FileItem &a, const FileItem &b)
{
    return a.name == b.name && a.folded == b.folded && a.relativeDir == b.relativeDir && a.isDirectory == b.isDirectory
        && a.isPackage == b.isPackage;
}

} // namespace

ResultListModel::ResultListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int ResultListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ResultListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileItem &item = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case nameRole: return shownName(item.name);
    case Qt::ToolTipRole:
    case pathRole: return item.id;
    case foldedRole: return item.folded;
    case relativeDirRole: return shownName(item.relativeDir);
    case isFolderRole: return item.isDirectory && !item.isPackage;
    case isDirectoryRole: return item.isDirectory;
    case isPackageRole: return item.isPackage;
    case isSelectedRole: return index.row() == m_selected;
    case queryRole: return m_query;
    default: return {};
    }
}

QHash<int, QByteArray> ResultListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{nameRole, "name"},
                  {foldedRole, "folded"},
                  {pathRole, "path"},
                  {relativeDirRole, "relativeDir"},
                  {isFolderRole, "isFolder"},
                  {isDirectoryRole, "isDirectory"},
                  {isPackageRole, "isPackage"},
                  {isSelectedRole, "isSelected"},
                  {queryRole, "query"}});
    return names;
}

void ResultListModel::setRows(const FileItems &rows)
{
    const FileItems old = m_rows;
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(old.size(), rows.size());
    while (prefix < shorter && old[prefix].id == rows[prefix].id)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix].id == rows[rows.size() - 1 - suffix].id)
        ++suffix;
    const FileItems oldMiddle = old.mid(prefix, old.size() - prefix - suffix);
    const FileItems newMiddle = rows.mid(prefix, rows.size() - prefix - suffix);
    const int selected = m_selected;
    m_selected = -1; // rows move under it; set again below
    replaceMiddle(prefix, oldMiddle, newMiddle);
    m_rows = rows; // the same rows, now with the new list's fields
    announceChangedRows(old);
    setSelectedRow(selected);
}

void ResultListModel::replaceMiddle(qsizetype from, const FileItems &oldMiddle, const FileItems &newMiddle)
{
    if (oldMiddle.isEmpty() && newMiddle.isEmpty())
        return;
    if (isSubsequence(newMiddle, oldMiddle)) {
        removeMissing(from, oldMiddle, newMiddle);
    } else if (isSubsequence(oldMiddle, newMiddle)) {
        insertNew(from, oldMiddle, newMiddle);
    } else {
        // Neither list holds the other: the changed stretch goes and the new one comes.
        removeMissing(from, oldMiddle, {});
        insertNew(from, {}, newMiddle);
    }
}

// Removes the rows of `oldMiddle` (at `from`) that `kept`, a subsequence of it, does not hold:
// one run at a time from the end, so the positions of the runs still to go stay valid.
void ResultListModel::removeMissing(qsizetype from, const FileItems &oldMiddle, const FileItems &kept)
{
    QList<std::pair<qsizetype, qsizetype>> runs; // first row, count
    qsizetype k = 0;
    for (qsizetype i = 0; i < oldMiddle.size(); ++i) {
        if (k < kept.size() && oldMiddle[i].id == kept[k].id) {
            ++k;
        } else if (!runs.isEmpty() && runs.last().first + runs.last().second == from + i) {
            ++runs.last().second;
        } else {
            runs.append({from + i, 1});
        }
    }
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        beginRemoveRows({}, int(run->first), int(run->first + run->second - 1));
        m_rows.remove(run->first, run->second);
        endRemoveRows();
    }
}

// Inserts the rows of `newMiddle` that `oldMiddle`, a subsequence of it, lacks, one run at a time
// from the start, each at its final position.
void ResultListModel::insertNew(qsizetype from, const FileItems &oldMiddle, const FileItems &newMiddle)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (j < newMiddle.size()) {
        if (i < oldMiddle.size() && oldMiddle[i].id == newMiddle[j].id) {
            ++i;
            ++j;
            continue;
        }
        qsizetype end = j;
        while (end < newMiddle.size() && !(i < oldMiddle.size() && oldMiddle[i].id == newMiddle[end].id))
            ++end;
        beginInsertRows({}, int(from + j), int(from + end - 1));
        m_rows.insert(from + j, end - j, FileItem());
        for (qsizetype n = j; n < end; ++n)
            m_rows[from + n] = newMiddle[n];
        endInsertRows();
        j = end;
    }
}

// Rows both lists hold whose shown fields changed (an entry listed in the folder and found in
// the index shows a different folder line).
void ResultListModel::announceChangedRows(const FileItems &old)
{
    if (old.isEmpty() || m_rows.isEmpty())
        return;
    QHash<QString, const FileItem *> before;
    before.reserve(old.size());
    for (const FileItem &item : old)
        before.insert(item.id, &item);
    int first = -1;
    int last = -1;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const auto found = before.constFind(m_rows[row].id);
        if (found == before.constEnd() || sameLook(**found, m_rows[row]))
            continue;
        if (first < 0)
            first = int(row);
        last = int(row);
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last));
}

void ResultListModel::setSelectedRow(int row)
{
    const int previous = m_selected;
    m_selected = row >= 0 && row < m_rows.size() ? row : -1;
    if (previous == m_selected)
        return;
    for (const int changed : {previous, m_selected}) {
        if (changed >= 0 && changed < m_rows.size())
            emit dataChanged(index(changed), index(changed), {isSelectedRole});
    }
}

void ResultListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {queryRole});
}

} // namespace qb

#include "moc_ResultListModel.cpp"
