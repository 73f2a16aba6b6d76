#pragma once

#include "FileItem.h"

#include <QAbstractListModel>

namespace qb {

// The quick-search rows as a list model. A new list of rows becomes the row-level changes that
// lead there (rows removed and inserted around what both lists keep, in order), so a folder
// filtered while typing, or a listing that grows, never rebuilds the whole list. The selected row
// and the query (for the highlight) are roles, so changing them repaints only what they touch.
class ResultListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListModel)
public:
    enum Role {
        nameRole = Qt::UserRole + 1,
        foldedRole,
        pathRole,
        relativeDirRole,
        isFolderRole, // a folder that is not a package
        isDirectoryRole,
        isPackageRole,
        isSelectedRole,
        queryRole,
    };

    explicit ResultListModel(QObject *parent = nullptr);

    void setRows(const FileItems &rows);
    void setSelectedRow(int row);
    void setQuery(const QString &query);
    const FileItems &rows() const { return m_rows; }
    int selectedRow() const { return m_selected; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void replaceMiddle(qsizetype from, const FileItems &oldMiddle, const FileItems &newMiddle);
    void removeMissing(qsizetype from, const FileItems &oldMiddle, const FileItems &kept);
    void insertNew(qsizetype from, const FileItems &oldMiddle, const FileItems &newMiddle);
    void announceChangedRows(const FileItems &rows);

    FileItems m_rows;
    int m_selected = -1;
    QString m_query;
};

} // namespace qb
