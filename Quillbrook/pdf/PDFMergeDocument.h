#pragma once

#include "MergeSource.h"
#include "PDFMergeHistory.h"
#include "PDFPageListModel.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <optional>
#include <utility>

namespace qb {

// Everything a document held, taken out of it whole.
struct PDFMergeContents {
    QList<MergeSource> sources;
    QList<MergePage> pages;
    PDFMergeHistory history;
};

// What a merge is made of: the input PDFs (sources), the page slots of the merged document in
// order (a list model for the page grid) and the undo history of both. Every edit takes one undo
// step unless its comment says when it takes none, changes the rows of the page list with
// row-level signals and then emits edited(). GUI thread only.
class PDFMergeDocument final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFMergeDocument)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)

public:
    static constexpr int undoLimit = PDFMergeHistory::limit;

    explicit PDFMergeDocument(QObject *parent = nullptr);

    const QList<MergeSource> &sources() const { return m_sources; }
    const QList<MergePage> &pages() const { return m_pages.pages(); }
    PDFPageListModel &pageList() { return m_pages; }
    const PDFPageListModel &pageList() const { return m_pages; }

    const MergeSource *source(const QUuid &id) const; // nullptr when absent
    int pageCount(const QUuid &sourceID) const;
    // True when the slots hold every page of the source exactly once (in any order).
    bool usesEachPageOnce(const QUuid &sourceID) const;
    bool hasPage(const QUuid &id) const;
    qint64 totalInputBytes() const;
    // The merged document of `slotList`, all slots when left out.
    PdfDocument buildMergedDocument(const std::optional<QList<MergePage>> &slotList = std::nullopt) const;
    QSizeF blankPageSize(int placed, const QList<MergePage> &slotList) const;

    // Source edits.
    using OpenedFile = std::pair<QString, PdfDocument>; // path, document
    void addFiles(const QList<OpenedFile> &files); // each with all its pages; no step for none
    void appendAllPages(const QUuid &sourceID); // no step for an unknown source
    void removeSource(const QUuid &sourceID); // with its pages
    void sortSourcesByName(); // then regroups the pages by source
    void moveSources(const QList<int> &offsets, int destination); // then regroups the pages
    void clear();
    // Empties the document and its history, no step taken, and hands over what they held, so
    // that the caller chooses where it is freed.
    PDFMergeContents takeContents();

    // Page edits; no step for an empty set.
    void rotatePages(const QSet<QUuid> &ids, int degrees);
    QSet<QUuid> duplicatePages(const QSet<QUuid> &ids); // each copy after its page; the copies' ids
    void deletePages(const QSet<QUuid> &ids);
    QUuid insertBlankPage(int row); // the blank slot's id
    void reversePages(const QSet<QUuid> &ids); // the pages swap slots; a step even for none
    void movePagesToEdge(const QSet<QUuid> &ids, bool toStart);
    // Moves the pages, in their order, before `target` (null: to the end); no step and false
    // when the target is one of them.
    bool movePagesBefore(const QSet<QUuid> &ids, const QUuid &target);

    // History.
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void undo();
    void redo();

signals:
    void sourcesChanged();
    void edited(); // after every edit, undo and redo included
    void canUndoChanged();
    void canRedoChanged();

private:
    PDFMergeSnapshot snapshot() const { return {m_sources, pages()}; }
    void pushUndo();
    void apply(QList<MergeSource> sources, const QList<MergePage> &pages);
    void applyPages(const QList<MergePage> &pages) { apply(m_sources, pages); }
    void signalHistory(bool couldUndo, bool couldRedo);
    QList<MergePage> groupedBySource(const QList<MergeSource> &sources) const;

    QList<MergeSource> m_sources;
    PDFPageListModel m_pages;
    PDFMergeHistory m_history;
    int m_colorCounter = 0;
};

} // namespace qb
