#include "PDFMergeModel.h"

namespace qb {

namespace {

int indexOf(const QList<MergePage> &pages, const QUuid &id)
{
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].id == id)
            return i;
    return -1;
}

QSet<QUuid> idsOf(const QList<MergePage> &pages)
{
    QSet<QUuid> ids;
    for (const MergePage &p : pages)
        ids.insert(p.id);
    return ids;
}

} // namespace

// Selection.

void PDFMergeModel::clickPage(const QUuid &id, ClickModifiers modifiers)
{
    bool done = false;
    if (modifiers.testFlag(ClickModifier::shift) && !m_anchorID.isNull()) {
        const int a = indexOf(m_pages, m_anchorID), c = indexOf(m_pages, id);
        if (a >= 0 && c >= 0) {
            QSet<QUuid> selected = m_selected;
            for (int i = std::min(a, c); i <= std::max(a, c); ++i)
                selected.insert(m_pages[i].id);
            setSelected(selected);
            done = true;
        }
    }
    if (!done && modifiers.testFlag(ClickModifier::command)) {
        QSet<QUuid> selected = m_selected;
        if (!selected.remove(id))
            selected.insert(id);
        setSelected(selected);
        m_anchorID = id;
    } else if (!done) {
        setSelected({ id });
        m_anchorID = id;
    }
    if (const int index = indexOf(m_pages, id); index >= 0)
        setPreviewPage(index);
}

void PDFMergeModel::selectAll()
{
    setSelected(idsOf(m_pages));
}

void PDFMergeModel::selectParity(bool odd)
{
    QSet<QUuid> selected;
    for (int i = odd ? 0 : 1; i < m_pages.size(); i += 2)
        selected.insert(m_pages[i].id);
    setSelected(selected);
}

void PDFMergeModel::selectSourcePages(const QUuid &sourceID)
{
    QSet<QUuid> selected;
    for (const MergePage &p : m_pages)
        if (!p.isBlank() && p.sourceID == sourceID)
            selected.insert(p.id);
    setSelected(selected);
}

QSet<QUuid> PDFMergeModel::selectionOrAll() const
{
    return m_selected.isEmpty() ? idsOf(m_pages) : m_selected;
}

// Page operations.

void PDFMergeModel::rotatePages(int degrees, const std::optional<QSet<QUuid>> &ids)
{
    const QSet<QUuid> targets = ids.value_or(selectionOrAll());
    if (targets.isEmpty())
        return;
    pushUndo();
    QList<MergePage> pages = m_pages;
    for (MergePage &p : pages)
        if (targets.contains(p.id))
            p.rotation = normalizedRotation(p.rotation + degrees);
    setPages(pages);
    schedulePreview();
}

void PDFMergeModel::duplicatePages(const std::optional<QSet<QUuid>> &ids)
{
    const QSet<QUuid> set = ids.value_or(m_selected);
    if (set.isEmpty())
        return;
    pushUndo();
    QList<MergePage> pages;
    QSet<QUuid> copies;
    for (const MergePage &p : std::as_const(m_pages)) {
        pages.append(p);
        if (set.contains(p.id)) {
            MergePage copy = p;
            copy.id = QUuid::createUuid();
            copies.insert(copy.id);
            pages.append(copy);
        }
    }
    setPages(pages);
    setSelected(copies);
    schedulePreview();
}

void PDFMergeModel::deletePages(const std::optional<QSet<QUuid>> &ids)
{
    const QSet<QUuid> set = ids.value_or(m_selected);
    if (set.isEmpty())
        return;
    pushUndo();
    QList<MergePage> pages;
    for (const MergePage &p : std::as_const(m_pages))
        if (!set.contains(p.id))
            pages.append(p);
    setPages(pages);
    setSelected(m_selected - set);
    schedulePreview();
}

void PDFMergeModel::insertBlankPage()
{
    pushUndo();
    const MergePage blank = newSlot({}, 0);
    QList<MergePage> pages = m_pages;
    int at = pages.size();
    for (int i = pages.size() - 1; i >= 0; --i) {
        if (m_selected.contains(pages[i].id)) {
            at = i + 1;
            break;
        }
    }
    pages.insert(at, blank);
    setPages(pages);
    setSelected({ blank.id });
    schedulePreview();
}

void PDFMergeModel::reverseOrder()
{
    pushUndo();
    const QSet<QUuid> targets = selectionOrAll();
    QList<int> indexes;
    for (int i = 0; i < m_pages.size(); ++i)
        if (targets.contains(m_pages[i].id))
            indexes.append(i);
    QList<MergePage> pages = m_pages;
    for (int k = 0; k < indexes.size(); ++k)
        pages[indexes[k]] = m_pages[indexes[indexes.size() - 1 - k]];
    setPages(pages);
    schedulePreview();
}

void PDFMergeModel::moveSelected(bool toStart)
{
    if (m_selected.isEmpty())
        return;
    pushUndo();
    QList<MergePage> chosen, others;
    for (const MergePage &p : std::as_const(m_pages))
        (m_selected.contains(p.id) ? chosen : others).append(p);
    setPages(toStart ? chosen + others : others + chosen);
    schedulePreview();
}

void PDFMergeModel::moveDraggedPages(const QUuid &target)
{
    if (m_draggingID.isNull())
        return;
    const QUuid dragged = m_draggingID;
    setDraggingID({});
    const QSet<QUuid> moving = m_selected.contains(dragged) ? m_selected : QSet<QUuid> { dragged };
    if (!target.isNull() && moving.contains(target))
        return;
    pushUndo();
    QList<MergePage> block, rest;
    for (const MergePage &p : std::as_const(m_pages))
        (moving.contains(p.id) ? block : rest).append(p);
    int at = target.isNull() ? -1 : indexOf(rest, target);
    if (at < 0)
        at = rest.size();
    for (int k = 0; k < block.size(); ++k)
        rest.insert(at + k, block[k]);
    setPages(rest);
    schedulePreview();
}

} // namespace qb
