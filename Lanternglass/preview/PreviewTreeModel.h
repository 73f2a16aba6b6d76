#pragma once

#include "PreviewResult.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QSet>
#include <QStringList>

namespace qb {

// The rows of one preview in tree order (each folder followed by its contents), with the
// folders the user folded. A row's place in the tree is its depth; the view indents by it, and
// PreviewRowFilter hides what lies below a folded folder or does not match the filter.
class PreviewTreeModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        RelativePathRole,
        DepthRole,
        IsDirectoryRole,
        SymbolRole,
        DateTextRole, // the modification date, "--" without one
        SizeTextRole, // the size, "--" for a folder
        CollapsedRole,
        ParentLocationRole,
        IdRole,
    };

    explicit PreviewTreeModel(QObject *parent = nullptr);

    // Replaces every row (a model reset) and unfolds every folder.
    void setResult(const PreviewResult &result);
    const PreviewResult &result() const { return m_result; }
    const PreviewItem &item(int row) const { return m_result.items[row]; }
    // foldedForFilter of the row's name. The names are folded off the GUI thread once the rows
    // are set, so the tree shows without waiting for them; a filter typed before they are done
    // waits for the rest (or folds them here when no worker has started yet).
    const QString &foldedName(int row) const;
    int rowOf(const QUuid &id) const; // -1 when no row has it

    const QSet<QString> &collapsed() const { return m_collapsed; }
    bool isCollapsed(int row) const;
    // Folds or unfolds one folder row.
    void toggleCollapsed(int row);
    // Folds exactly the folders at the top level, forgetting the ones folded before.
    void collapseAll();
    void expandAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void collapsedChanged();

private:
    void setCollapsed(QSet<QString> collapsed);

    PreviewResult m_result;
    QFuture<QStringList> m_folding; // the folded names of m_result's rows
    mutable QStringList m_foldedNames; // empty until a filter needs them
    QSet<QString> m_collapsed;
};

} // namespace qb
