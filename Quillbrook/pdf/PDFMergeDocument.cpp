/*
 * Holds the merge as two lists, the sources and the page slots, and edits both the same way. A
 * typical edit first records the present state with pushUndo(), then builds a complete new list
 * and hands it to apply(), which is where rows, sources and signals change. Undo and redo send an
 * earlier or later state through apply() too, so views learn of them exactly as they learn of an
 * edit. Recording must come before the change, because the snapshot is taken from the live lists.
 */
#include "PDFMergeDocument.h"

#include "FileNameOrder.h"
#include "MergedDocumentBuilder.h"
#include "PDFCompressor.h"

#include <QFileInfo>

namespace qb {

namespace {

// Every slot gets an id of its own, so the same source page can stand in the list several times
// and still be selected, moved or deleted separately.
MergePage newSlot(const QUuid &sourceID, int pageIndex)
{
    return MergePage{QUuid::createUuid(), sourceID, pageIndex, 0};
}

// The ids in list order. apply() compares two such lists, so a mere reordering of the sources
// counts as a change as well.
QList<QUuid> sourceIDs(const QList<MergeSource> &sources)
{
    QList<QUuid> ids;
    for (const MergeSource &s : sources)
        ids.append(s.id);
    return ids;
}

} // namespace

// The page list finds sources through this callback, which reads m_sources at the time of the
// call. That is why apply() has to keep m_sources fitting the rows while they change.
PDFMergeDocument::PDFMergeDocument(QObject *parent)
    : QObject(parent)
    , m_pages([this](const QUuid &id) { return source(id); })
{ }

// The pointer points into m_sources, so use it before the next edit and do not store it. A null
// id, as a blank slot carries, finds nothing.
const MergeSource *PDFMergeDocument::source(const QUuid &id) const
{
    if (id.isNull())
        return nullptr;
    for (const MergeSource &s : m_sources)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Counts slots, not pages of the file: a page placed twice counts twice, and a source whose slots
// were all deleted gives 0.
int PDFMergeDocument::pageCount(const QUuid &sourceID) const
{
    return int(std::count_if(pages().cbegin(), pages().cend(),
                             [&](const MergePage &p) { return !p.isBlank() && p.sourceID == sourceID; }));
}

bool PDFMergeDocument::usesEachPageOnce(const QUuid &sourceID) const
{
    const MergeSource *s = source(sourceID);
    if (!s)
        return false;
    const int total = s->document.pageCount();
    QSet<int> used;
    for (const MergePage &p : pages()) {
        if (p.isBlank() || p.sourceID != sourceID)
            continue;
        // An index out of range or seen before settles the answer. What remains are distinct valid
        // indexes, so comparing their number with the total is enough: with 3 pages, slots 2, 0, 1
        // give true, 0, 0, 1 stop at the repeat, and 0, 2 fail at the end with 2 of 3.
        if (p.pageIndex < 0 || p.pageIndex >= total || used.contains(p.pageIndex))
            return false;
        used.insert(p.pageIndex);
    }
    return used.size() == total;
}

bool PDFMergeDocument::hasPage(const QUuid &id) const
{
    return m_pages.rowOf(id) >= 0;
}

// Adds the sizes noted when the files were added. A source counts in full even when none of its
// pages is placed.
qint64 PDFMergeDocument::totalInputBytes() const
{
    qint64 total = 0;
    for (const MergeSource &s : m_sources)
        total += s.fileSize;
    return total;
}

PdfDocument PDFMergeDocument::buildMergedDocument(const std::optional<QList<MergePage>> &slotList) const
{
    // The qb:: is needed: the member of the same name hides the free function. An empty list that
    // is passed in stays empty; only a left-out one stands for all slots.
    return qb::buildMergedDocument(m_sources, slotList.value_or(pages()));
}

QSizeF PDFMergeDocument::blankPageSize(int placed, const QList<MergePage> &slotList) const
{
    return qb::blankPageSize(placed, m_sources, slotList);
}

// Changing.

void PDFMergeDocument::apply(QList<MergeSource> sources, const QList<MergePage> &pages)
{
    const QList<QUuid> before = sourceIDs(m_sources);
    // While the rows change, the sources of old and new rows alike can be found.
    for (const MergeSource &s : std::as_const(sources))
        if (!before.contains(s.id))
            m_sources.append(s);
    // The rows change while m_sources holds the old sources plus the new ones. When a source is
    // removed, its outgoing rows can still be looked up; when an undo brings it back, its incoming
    // rows already can. Only after this may the list shrink to the new sources.
    m_pages.setPages(pages);
    m_sources = std::move(sources);
    if (sourceIDs(m_sources) != before)
        emit sourcesChanged();
    emit edited();
}

// Call this before touching sources or pages. It also drops the redo steps, so canRedo may turn
// false along with canUndo turning true.
void PDFMergeDocument::pushUndo()
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    m_history.record(snapshot());
    signalHistory(couldUndo, couldRedo);
}

// Takes the flags as they were before the history changed and signals only those that differ, so
// each caller must read both first.
void PDFMergeDocument::signalHistory(bool couldUndo, bool couldRedo)
{
    if (couldUndo != canUndo())
        emit canUndoChanged();
    if (couldRedo != canRedo())
        emit canRedoChanged();
}

void PDFMergeDocument::undo()
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    const std::optional<PDFMergeSnapshot> state = m_history.undo(snapshot());
    // With nothing to undo the history is left as it was, so there is nothing to apply or signal.
    if (!state)
        return;
    apply(state->sources, state->pages);
    signalHistory(couldUndo, couldRedo);
}

void PDFMergeDocument::redo()
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    const std::optional<PDFMergeSnapshot> state = m_history.redo(snapshot());
    if (!state)
        return;
    apply(state->sources, state->pages);
    signalHistory(couldUndo, couldRedo);
}

// Sources.

void PDFMergeDocument::addFiles(const QList<OpenedFile> &files)
{
    if (files.isEmpty())
        return;
    pushUndo();
    QList<MergeSource> sources = m_sources;
    QList<MergePage> next = pages();
    for (const auto &[path, document] : files) {
        // The counter is not part of a snapshot, so undoing an addition does not give its number
        // back and a file added later gets a fresh one.
        const MergeSource added{QUuid::createUuid(), path, document, m_colorCounter++, PDFCompressor::fileSize(path)};
        sources.append(added);
        for (int i = 0; i < document.pageCount(); ++i)
            next.append(newSlot(added.id, i));
    }
    // All files go in with one call, so a single undo takes the whole batch out again.
    apply(sources, next);
}

void PDFMergeDocument::appendAllPages(const QUuid &sourceID)
{
    const MergeSource *s = source(sourceID);
    if (!s)
        return;
    const int count = s->document.pageCount();
    pushUndo();
    QList<MergePage> next = pages();
    // Pages already placed are not skipped: a source with 3 pages in use gets 3 further slots,
    // each with a new id, after all the others.
    for (int i = 0; i < count; ++i)
        next.append(newSlot(sourceID, i));
    applyPages(next);
}

// The snapshot keeps the source, open document included, so undo can bring it back without reading
// the file again. Blank pages stay.
void PDFMergeDocument::removeSource(const QUuid &sourceID)
{
    pushUndo();
    QList<MergeSource> sources;
    for (const MergeSource &s : std::as_const(m_sources))
        if (s.id != sourceID)
            sources.append(s);
    QList<MergePage> next;
    for (const MergePage &p : pages())
        if (p.isBlank() || p.sourceID != sourceID)
            next.append(p);
    apply(sources, next);
}

// The pages of each source in the order of `sources`, each source's in their current order,
// then the blank pages.
QList<MergePage> PDFMergeDocument::groupedBySource(const QList<MergeSource> &sources) const
{
    // A page whose source is not in `sources` is dropped, so callers pass the full set of sources,
    // merely reordered.
    QList<MergePage> next;
    for (const MergeSource &s : sources)
        for (const MergePage &p : pages())
            if (!p.isBlank() && p.sourceID == s.id)
                next.append(p);
    for (const MergePage &p : pages())
        if (p.isBlank())
            next.append(p);
    return next;
}

void PDFMergeDocument::sortSourcesByName()
{
    pushUndo();
    QList<MergeSource> sources = m_sources;
    // Only the file name is compared, not its folder. The sort is stable, so files of equal name
    // keep their present order.
    std::stable_sort(sources.begin(), sources.end(), [](const MergeSource &a, const MergeSource &b) {
        return compareFileNames(QFileInfo(a.url).fileName(), QFileInfo(b.url).fileName()) < 0;
    });
    apply(sources, groupedBySource(sources));
}

void PDFMergeDocument::moveSources(const QList<int> &offsets, int destination)
{
    pushUndo();
    const QSet<int> moving(offsets.cbegin(), offsets.cend());
    QList<MergeSource> taken, kept;
    // The insertion point is counted among the kept sources, since the taken ones leave gaps.
    // Moving offset 0 of A B C D to destination 3 keeps B C D, counts B and C as standing before
    // the destination, and gives B C A D.
    int insertAt = 0;
    for (int i = 0; i < m_sources.size(); ++i) {
        (moving.contains(i) ? taken : kept).append(m_sources[i]);
        // The taken sources go in front of the one that stood at `destination`.
        if (i < destination && !moving.contains(i))
            insertAt = int(kept.size());
    }
    for (int k = 0; k < taken.size(); ++k)
        kept.insert(insertAt + k, taken[k]);
    apply(kept, groupedBySource(kept));
}

void PDFMergeDocument::clear()
{
    pushUndo();
    apply({}, {});
}

PDFMergeContents PDFMergeDocument::takeContents()
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    // `taken` shares the lists' data, so emptying the document below does not free the sources
    // here on the calling thread. The history is swapped for an empty one, hence no undo step.
    PDFMergeContents taken{m_sources, pages(), std::exchange(m_history, {})};
    apply({}, {});
    signalHistory(couldUndo, couldRedo);
    return taken;
}

// Pages.

void PDFMergeDocument::rotatePages(const QSet<QUuid> &ids, int degrees)
{
    if (ids.isEmpty())
        return;
    pushUndo();
    QList<MergePage> next = pages();
    for (MergePage &p : next)
        if (ids.contains(p.id))
            p.rotation = normalizedRotation(p.rotation + degrees);
    applyPages(next);
}

QSet<QUuid> PDFMergeDocument::duplicatePages(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return {};
    pushUndo();
    QList<MergePage> next;
    QSet<QUuid> copies;
    for (const MergePage &p : pages()) {
        next.append(p);
        if (ids.contains(p.id)) {
            MergePage copy = p;
            // The copy keeps source, page index and rotation but needs its own id. Duplicating A
            // and C of A B C gives A A' B C C'.
            copy.id = QUuid::createUuid();
            copies.insert(copy.id);
            next.append(copy);
        }
    }
    applyPages(next);
    return copies;
}

void PDFMergeDocument::deletePages(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    pushUndo();
    QList<MergePage> next;
    for (const MergePage &p : pages())
        if (!ids.contains(p.id))
            next.append(p);
    applyPages(next);
}

QUuid PDFMergeDocument::insertBlankPage(int row)
{
    pushUndo();
    const MergePage blank = newSlot({}, 0);
    QList<MergePage> next = pages();
    // Rows out of range are pulled in: a negative one inserts at the front, one past the end
    // appends.
    next.insert(std::clamp<qsizetype>(row, 0, next.size()), blank);
    applyPages(next);
    return blank.id;
}

void PDFMergeDocument::reversePages(const QSet<QUuid> &ids)
{
    pushUndo();
    const QList<MergePage> &current = pages();
    QList<int> rows;
    for (int i = 0; i < current.size(); ++i)
        if (ids.contains(current[i].id))
            rows.append(i);
    QList<MergePage> next = current;
    // Only the chosen rows trade places, read from the untouched `current`. Choosing B, D and E of
    // A B C D E gives rows 1, 3, 4 and the result A E C D B.
    for (int k = 0; k < rows.size(); ++k)
        next[rows[k]] = current[rows[rows.size() - 1 - k]];
    applyPages(next);
}

// Both groups keep their inner order: moving B and D of A B C D to the start gives B D A C.
void PDFMergeDocument::movePagesToEdge(const QSet<QUuid> &ids, bool toStart)
{
    if (ids.isEmpty())
        return;
    pushUndo();
    QList<MergePage> chosen, others;
    for (const MergePage &p : pages())
        (ids.contains(p.id) ? chosen : others).append(p);
    applyPages(toStart ? chosen + others : others + chosen);
}

bool PDFMergeDocument::movePagesBefore(const QSet<QUuid> &ids, const QUuid &target)
{
    if (!target.isNull() && ids.contains(target))
        return false;
    pushUndo();
    QList<MergePage> block, rest;
    for (const MergePage &p : pages())
        (ids.contains(p.id) ? block : rest).append(p);
    // The target is looked up after the block has been taken out, so its index needs no
    // correction: moving A before D in A B C D leaves B C D, finds D at 2 and gives B C A D. A
    // null or unknown target leaves `at` at the end.
    qsizetype at = rest.size();
    for (qsizetype i = 0; !target.isNull() && i < rest.size(); ++i)
        if (rest[i].id == target)
            at = i;
    for (int k = 0; k < block.size(); ++k)
        rest.insert(at + k, block[k]);
    applyPages(rest);
    return true;
}

} // namespace qb

#include "moc_PDFMergeDocument.cpp"
