/*
 * Shows a subset of a tree model's rows, chosen by a filter text and by the folders folded in the
 * model, and maps a shown row back to the model's own.
 */
#pragma once

#include "PreviewRows.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace qb {

class PreviewTreeModel;

// The rows the list shows: RowVisibility over a PreviewTreeModel, in its order (never sorted).
class PreviewRowFilter final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit PreviewRowFilter(PreviewTreeModel *source, QObject *parent = nullptr);

    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    bool filterActive() const { return m_visibility.filterActive(); }
    PreviewTreeModel *tree() const { return m_tree; }
    int sourceRow(int row) const { return mapToSource(index(row, 0)).row(); }

signals:
    void filterTextChanged(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();

    PreviewTreeModel *m_tree;
    QString m_filterText;
    // No filter and no folded folder: accepts every row until refilter() first replaces it.
    RowVisibility m_visibility{QString(), {}};
};

} // namespace qb
