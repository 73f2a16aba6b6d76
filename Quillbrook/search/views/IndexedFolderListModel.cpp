/*
 * Serves a private copy of the settings' folder list as a flat model; each rootsChanged replaces
 * the whole copy inside a model reset, so views drop their old indexes.
 */
#include "IndexedFolderListModel.h"

#include "IndexSettings.h"

#include <QDir>
#include <QFileInfo>

namespace qb {

IndexedFolderListModel::IndexedFolderListModel(IndexSettings &roots, QObject *parent)
    : QAbstractListModel(parent)
    , m_roots(roots)
    , m_paths(roots.roots())
{
    connect(&m_roots, &IndexSettings::rootsChanged, this, &IndexedFolderListModel::reload);
}

int IndexedFolderListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant IndexedFolderListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &path = m_paths.at(index.row());
    switch (role) {
    case pathRole: return path;
    case Qt::DisplayRole:
    case nameRole: {
        const QString name = QFileInfo(path).fileName();
        // The root "/" has an empty file name and is shown by its path.
        return name.isEmpty() ? path : name;
    }
    case displayPathRole: return displayPath(path, QDir::homePath());
    case existsRole: return QFileInfo::exists(path);
    default: return {};
    }
}

QHash<int, QByteArray> IndexedFolderListModel::roleNames() const
{
    return {{pathRole, "path"}, {nameRole, "name"}, {displayPathRole, "displayPath"}, {existsRole, "exists"}};
}

QString IndexedFolderListModel::displayPath(const QString &path, const QString &home)
{
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps siblings apart: with home "/home/u", "/home/u2" does not match, while
    // "/home/u/a" becomes "~/a".
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~/") + path.mid(home.size() + 1);
    return path;
}

void IndexedFolderListModel::reload()
{
    beginResetModel();
    // Has to stay between the two calls, or views would miss the changed row count.
    m_paths = m_roots.roots();
    endResetModel();
}

} // namespace qb

#include "moc_IndexedFolderListModel.cpp"
