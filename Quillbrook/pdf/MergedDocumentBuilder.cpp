/*
 * Assembles a merged PDF by walking the slots in order and appending a page for each one it can
 * resolve. An index from source id to source is built once per call and serves both the page
 * copies and the sizing of blank pages.
 */
#include "MergedDocumentBuilder.h"

#include <QHash>

namespace qb {

namespace {

using SourceIndex = QHash<QUuid, const MergeSource *>;

SourceIndex indexSources(const QList<MergeSource> &sources)
{
    // Holds pointers into `sources`, so that list must outlive the index and stay unmodified
    // meanwhile.
    SourceIndex index;
    // The first source with an id wins, as a front-to-back search would find it.
    for (auto it = sources.crbegin(); it != sources.crend(); ++it)
        index.insert(it->id, &*it);
    return index;
}

QSizeF blankSize(int placed, const SourceIndex &sources, const QList<MergePage> &slotList)
{
    // With slots page, blank, blank, the last has placed = 2: index 1 is blank and passed over,
    // index 0 gives the size. The minimum keeps a larger `placed` inside the list.
    for (int i = std::min<int>(placed, slotList.size()) - 1; i >= 0; --i) {
        const MergePage &slot = slotList[i];
        if (slot.isBlank())
            continue;
        const MergeSource *source = sources.value(slot.sourceID);
        if (!source || slot.pageIndex < 0 || slot.pageIndex >= source->document.pageCount())
            continue;
        return source->document.mediaBox(slot.pageIndex).size();
    }
    return QSizeF(595, 842);
}

} // namespace

QSizeF blankPageSize(int placed, const QList<MergeSource> &sources, const QList<MergePage> &slotList)
{
    return blankSize(placed, indexSources(sources), slotList);
}

PdfDocument buildMergedDocument(const QList<MergeSource> &sources, const QList<MergePage> &slotList,
                                const std::function<bool()> &stopped)
{
    const SourceIndex index = indexSources(sources);
    PdfDocument merged = PdfDocument::create();
    int placed = 0;
    for (const MergePage &slot : slotList) {
        if (stopped && stopped())
            return {};
        if (slot.isBlank()) {
            merged.appendBlankPage(blankSize(placed, index, slotList), slot.rotation);
            ++placed;
            continue;
        }
        const MergeSource *source = index.value(slot.sourceID);
        if (!source)
            continue;
        // The slot's turn comes on top of the page's own: 90 in the source plus 180 in the slot
        // gives 270.
        const int own = source->document.rotation(slot.pageIndex);
        if (merged.appendCopyOfPage(source->document, slot.pageIndex, own + slot.rotation))
            ++placed;
    }
    return merged;
}

} // namespace qb
