#pragma once

#include "MergeSource.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

namespace qb {

class PDFPageListModel;

// Modifier keys of a click on a page.
enum class ClickModifier { none = 0, shift = 1, command = 2 };
Q_DECLARE_FLAGS(ClickModifiers, ClickModifier)

// The selected page slots of a merge and the anchor of range clicks. Holds only slots that are
// in the page list: ids whose rows are removed leave the selection. Selecting never takes an
// undo step. GUI thread only.
class PDFPageSelection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFPageSelection)

public:
    explicit PDFPageSelection(const PDFPageListModel &pages, QObject *parent = nullptr);

    const QSet<QUuid> &ids() const { return m_ids; }
    bool contains(const QUuid &id) const { return m_ids.contains(id); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    QList<MergePage> pages() const; // in merge order
    QSet<QUuid> idsOrAll() const; // the selection, or every slot when nothing is selected

    void set(const QSet<QUuid> &ids);
    // A plain click selects the page alone, command toggles it, shift adds the range from the
    // anchor. Command and plain clicks move the anchor.
    void click(const QUuid &id, ClickModifiers modifiers);
    void selectAll();
    void selectParity(bool odd); // odd: the 1st, 3rd, 5th… slot
    void selectSourcePages(const QUuid &sourceID);

signals:
    // `toggled`: the ids that joined or left the selection.
    void selectedChanged(const QSet<QUuid> &toggled);

private:
    void noteRemovedRows(int first, int last);
    void dropRemoved();
    void dropMissing();

    const PDFPageListModel &m_pages;
    QSet<QUuid> m_ids;
    QUuid m_anchorID;
    QSet<QUuid> m_removing;
};

} // namespace qb

Q_DECLARE_OPERATORS_FOR_FLAGS(qb::ClickModifiers)
