#include "PreviewRowFilter.h"

#include "PreviewTreeModel.h"

namespace qb {

PreviewRowFilter::PreviewRowFilter(PreviewTreeModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_tree(source)
{
    setSourceModel(source);
    setDynamicSortFilter(false); // rows change visibility only through the filter and folding
    connect(source, &PreviewTreeModel::collapsedChanged, this, &PreviewRowFilter::refilter);
}

void PreviewRowFilter::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    refilter();
    emit filterTextChanged(text);
}

void PreviewRowFilter::refilter()
{
    m_visibility = RowVisibility(m_filterText, m_tree->collapsed());
    // One layout change: invalidateFilter() signals each range of rows it hides or shows, and a
    // filter matching every other row of 8,000 makes thousands of them.
    invalidate();
}

bool PreviewRowFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // Without a filter no folded name is needed, and none is made.
    static const QString unused;
    return m_visibility.accepts(m_tree->item(sourceRow),
                                m_visibility.filterActive() ? m_tree->foldedName(sourceRow) : unused);
}

} // namespace qb

#include "moc_PreviewRowFilter.cpp"
