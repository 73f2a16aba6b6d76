/*
 * Keeps a set of selected slot ids in step with the page list. Clicks and bulk choices each build
 * a complete new set and hand it to set(), the one place that replaces the ids and signals the
 * difference. Removed rows are handled in two steps, noted before the removal and dropped after
 * it, while a model reset keeps just the ids still listed.
 */
#include "PDFPageSelection.h"

#include "PDFPageListModel.h"

namespace qb {

namespace {

QSet<QUuid> idsOf(const QList<MergePage> &pages)
{
    QSet<QUuid> ids;
    for (const MergePage &p : pages)
        ids.insert(p.id);
    return ids;
}

} // namespace

PDFPageSelection::PDFPageSelection(const PDFPageListModel &pages, QObject *parent)
    : QObject(parent)
    , m_pages(pages)
{
    // Removed ids are dropped once the removal is over, so the rows' selected flags change
    // outside the removal.
    connect(&pages, &PDFPageListModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { noteRemovedRows(first, last); });
    connect(&pages, &PDFPageListModel::rowsRemoved, this, &PDFPageSelection::dropRemoved);
    connect(&pages, &PDFPageListModel::modelReset, this, &PDFPageSelection::dropMissing);
}

QList<MergePage> PDFPageSelection::pages() const
{
    QList<MergePage> result;
    // Walks the list rather than the id set, since a QSet has no order of its own.
    for (const MergePage &p : m_pages.pages())
        if (m_ids.contains(p.id))
            result.append(p);
    return result;
}

QSet<QUuid> PDFPageSelection::idsOrAll() const
{
    return m_ids.isEmpty() ? idsOf(m_pages.pages()) : m_ids;
}

void PDFPageSelection::set(const QSet<QUuid> &ids)
{
    if (m_ids == ids)
        return;
    // Ids on one side only: going from {A, B} to {B, C} gives {A, C}.
    const QSet<QUuid> toggled = (m_ids - ids) + (ids - m_ids);
    m_ids = ids;
    emit selectedChanged(toggled);
}

void PDFPageSelection::click(const QUuid &id, ClickModifiers modifiers)
{
    // Without an anchor still in the list, a shift click falls through and acts as a command or
    // plain click.
    if (modifiers.testFlag(ClickModifier::shift) && !m_anchorID.isNull()) {
        const int a = m_pages.rowOf(m_anchorID), c = m_pages.rowOf(id);
        if (a >= 0 && c >= 0) {
            QSet<QUuid> ids = m_ids;
            for (int i = std::min(a, c); i <= std::max(a, c); ++i)
                ids.insert(m_pages.pages()[i].id);
            set(ids);
            // The anchor stays put, so a further shift click ranges from the same page.
            return;
        }
    }
    if (modifiers.testFlag(ClickModifier::command)) {
        QSet<QUuid> ids = m_ids;
        if (!ids.remove(id))
            ids.insert(id);
        set(ids);
    } else {
        set({id});
    }
    m_anchorID = id;
}

void PDFPageSelection::selectAll()
{
    set(idsOf(m_pages.pages()));
}

void PDFPageSelection::selectParity(bool odd)
{
    const QList<MergePage> &pages = m_pages.pages();
    QSet<QUuid> ids;
    // Rows count from 0, so odd slots start at row 0 and even ones at row 1.
    for (int i = odd ? 0 : 1; i < pages.size(); i += 2)
        ids.insert(pages[i].id);
    set(ids);
}

void PDFPageSelection::selectSourcePages(const QUuid &sourceID)
{
    QSet<QUuid> ids;
    for (const MergePage &p : m_pages.pages())
        if (!p.isBlank() && p.sourceID == sourceID)
            ids.insert(p.id);
    set(ids);
}

void PDFPageSelection::noteRemovedRows(int first, int last)
{
    // The ids must be read now, while the rows still exist.
    for (int i = first; i <= last; ++i)
        m_removing.insert(m_pages.pages()[i].id);
}

void PDFPageSelection::dropRemoved()
{
    const QSet<QUuid> removed = std::exchange(m_removing, {});
    set(m_ids - removed);
}

void PDFPageSelection::dropMissing()
{
    m_removing.clear();
    set(m_ids & idsOf(m_pages.pages()));
}

} // namespace qb

#include "moc_PDFPageSelection.cpp"
