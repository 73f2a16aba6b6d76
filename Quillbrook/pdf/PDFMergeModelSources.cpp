/*
 * Edits the sources and the page slots that point into them, keeping both lists in step. An edit
 * calls pushUndo() before it changes anything, builds new lists, hands them to the setters and
 * ends with schedulePreview(). regroupPagesBySource() does neither: its callers here take the undo
 * step before it and schedule the preview after it.
 */
#include "PDFMergeModel.h"

#include "FileNameOrder.h"

#include <QFileInfo>

namespace qb {

void PDFMergeModel::appendAllPages(const QUuid &sourceID)
{
    const MergeSource *s = source(sourceID);
    if (!s)
        return;
    const int count = s->document.pageCount();
    pushUndo();
    QList<MergePage> pages = m_pages;
    for (int i = 0; i < count; ++i)
        pages.append(newSlot(sourceID, i));
    setPages(pages);
    schedulePreview();
}

void PDFMergeModel::removeSource(const QUuid &sourceID)
{
    pushUndo();
    QList<MergeSource> sources;
    for (const MergeSource &s : std::as_const(m_sources))
        if (s.id != sourceID)
            sources.append(s);
    QList<MergePage> pages;
    QSet<QUuid> removed;
    // Blank pages stay whatever their sourceID says. The ids of dropped slots are gathered so the
    // selection keeps none of them.
    for (const MergePage &p : std::as_const(m_pages)) {
        if (!p.isBlank() && p.sourceID == sourceID)
            removed.insert(p.id);
        else
            pages.append(p);
    }
    setSources(sources);
    setPages(pages);
    setSelected(m_selected - removed);
    schedulePreview();
}

void PDFMergeModel::regroupPagesBySource()
{
    // The order comes from m_sources, so callers set the sources first. Within one source the
    // pages keep their relative order, and blank pages end up last.
    QList<MergePage> pages;
    for (const MergeSource &s : std::as_const(m_sources))
        for (const MergePage &p : std::as_const(m_pages))
            if (!p.isBlank() && p.sourceID == s.id)
                pages.append(p);
    for (const MergePage &p : std::as_const(m_pages))
        if (p.isBlank())
            pages.append(p);
    setPages(pages);
}

void PDFMergeModel::sortSourcesByName()
{
    pushUndo();
    QList<MergeSource> sources = m_sources;
    std::stable_sort(sources.begin(), sources.end(), [](const MergeSource &a, const MergeSource &b) {
        return compareFileNames(QFileInfo(a.url).fileName(), QFileInfo(b.url).fileName()) < 0;
    });
    setSources(sources);
    regroupPagesBySource();
    schedulePreview();
}

void PDFMergeModel::moveSources(const QList<int> &offsets, int destination)
{
    pushUndo();
    const QSet<int> moving(offsets.cbegin(), offsets.cend());
    QList<MergeSource> taken, kept;
    // Counts the kept sources in front of `destination`. With A B C D, offsets 0 and 2 and
    // destination 3, only B counts, insertAt is 1 and the result is B A C D.
    int insertAt = 0;
    for (int i = 0; i < m_sources.size(); ++i) {
        if (moving.contains(i)) {
            taken.append(m_sources[i]);
        } else {
            kept.append(m_sources[i]);
        }
        // The taken sources go in front of the one that stood at `destination`.
        if (i < destination && !moving.contains(i))
            insertAt = kept.size();
    }
    for (int k = 0; k < taken.size(); ++k)
        kept.insert(insertAt + k, taken[k]);
    setSources(kept);
    regroupPagesBySource();
    schedulePreview();
}

void PDFMergeModel::clearAll()
{
    pushUndo();
    setSources({});
    setPages({});
    setSelected({});
    m_thumbCache.removeAll();
    schedulePreview();
}

} // namespace qb
