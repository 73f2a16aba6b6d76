#pragma once

#include "MergeSource.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <functional>

namespace qb {

class PDFPageSelection;

// The page slots of a merge as a list model, one row per slot in merge order, for the page
// grid. It holds the slots; every change reaches views as row-level signals: setPages() turns
// the old list into the new one by removing, moving, inserting and updating rows, so a view
// keeps its scroll position and its persistent indexes follow their pages (undo and redo
// included). GUI thread only.
class PDFPageListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFPageListModel)

public:
    // What a page cell shows. Qt::DisplayRole is the cell's label: "file · tr. n", or
    // "Trang trắng" for a blank page.
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid of the slot
        SourceIdRole, // QUuid, null for a blank page
        PageIndexRole, // int, the page in its source, from 0
        NumberRole, // int, the slot's position in the merge, from 1 (the row
                    // plus one: views redraw after row changes, so it is not
                    // signalled apart)
        RotationRole, // int, degrees clockwise, 0..359
        BlankRole, // bool
        SelectedRole, // bool
        ThumbnailKeyRole, // QString, thumbnailKey(); empty for a blank page
        SourceColorRole, // QColor of the source, gray for a blank page
    };
    Q_ENUM(Role)

    using SourceLookup = std::function<const MergeSource *(const QUuid &)>;

    // `sources` finds a slot's source for the label and the colour.
    explicit PDFPageListModel(SourceLookup sources, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<MergePage> &pages() const { return m_pages; }
    int rowOf(const QUuid &id) const; // -1 when absent

    // Makes the rows `pages` (ids unique). Pages whose id stays keep their row object: a
    // reordering is signalled as row moves (one layout change when it would take many moves),
    // new ids as inserted rows, gone ids as removed rows and a changed slot as changed data.
    void setPages(const QList<MergePage> &pages);

    // The selection behind SelectedRole; its changes are signalled for the rows they touch.
    void setSelection(const PDFPageSelection *selection);

    // Beyond this many moves a reordering is one layout change: cheaper for views and proxies
    // than a signal per moved block.
    static constexpr int moveLimit = 64;

private:
    QString label(const MergePage &page) const;
    void removeRowsNotIn(const QList<MergePage> &pages);
    void reorderAs(const QList<QUuid> &order);
    void relayoutAs(const QList<QUuid> &order);
    void insertRowsFrom(const QList<MergePage> &pages);
    void updateRowsFrom(const QList<MergePage> &pages);
    void signalRows(const QList<int> &rows, const QList<int> &roles);
    void selectionToggled(const QSet<QUuid> &ids);

    SourceLookup m_sources;
    QPointer<const PDFPageSelection> m_selection;
    QList<MergePage> m_pages;
};

} // namespace qb
