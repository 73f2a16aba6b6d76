#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace qb {

class IndexSettings;

// The indexed folders as rows, in the stored order, following the list as it changes.
class IndexedFolderListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { pathRole = Qt::UserRole + 1, nameRole, displayPathRole, existsRole };

    explicit IndexedFolderListModel(IndexSettings &roots, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The path as shown: the home folder as "~", a path inside it as "~/rest".
    static QString displayPath(const QString &path, const QString &home);

private:
    void reload();

    IndexSettings &m_roots;
    QStringList m_paths;
};

} // namespace qb
