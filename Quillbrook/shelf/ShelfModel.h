#pragma once

#include "ShelfItem.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <optional>

namespace qb {

// One open shelf: its entries in order, the list mode's selection and the flags its view draws.
// GUI thread only. Nothing of it is saved.
class ShelfModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool advanced READ advanced WRITE setAdvanced NOTIFY advancedChanged)
    Q_PROPERTY(bool moveMode READ moveMode WRITE setMoveMode NOTIFY moveModeChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY pinnedChanged)
    Q_PROPERTY(bool isTargeted READ isTargeted WRITE setTargeted NOTIFY targetedChanged)
public:
    // `advanced` and `moveMode` start as the settings last stored.
    explicit ShelfModel(QObject *parent = nullptr);

    QUuid id() const { return m_id; }

    const QList<ShelfItem> &items() const { return m_items; }
    void appendItems(const QList<ShelfItem> &items);
    // Removes the entries and their ids from the selection, the anchor and the thumbnails.
    void removeItems(const QSet<QUuid> &ids);
    // Points an entry at its new place (after a move); false when it has left the shelf.
    bool relocate(const QUuid &id, const QUrl &url);
    const ShelfItem *item(const QUuid &id) const;
    // Empties entries, selection and thumbnails (a closed shelf).
    void clear();

    qint64 totalSize() const;
    QString caption() const;

    const QSet<QUuid> &selected() const { return m_selected; }
    QList<ShelfItem> selectedItems() const;
    bool allSelected() const;
    std::optional<QUuid> anchorID() const { return m_anchor; }
    void toggleSelection(const QUuid &id);
    // Shift-click: selects everything between the anchor and `id`, deselecting nothing.
    void extendSelection(const QUuid &id);
    void selectAll();
    void deselectAll();

    bool advanced() const { return m_advanced; }
    // Also stored as the mode of the next shelf; leaving the list mode drops the selection.
    void setAdvanced(bool advanced);
    bool moveMode() const { return m_moveMode; }
    void setMoveMode(bool move);
    bool isPinned() const { return m_pinned; }
    void setPinned(bool pinned);
    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted);

    // The status line's busy or result text. Each text shown gets a token; clearing with a token
    // leaves a text shown later in place.
    std::optional<QString> busyText() const { return m_busyText; }
    quint64 showBusyText(const QString &text);
    void clearBusyText(quint64 token);

    const QHash<QUuid, QImage> &thumbs() const { return m_thumbs; }
    // Stored only while the entry is on the shelf.
    void setThumb(const QUuid &id, const QImage &image);
    // The largest thumbnail side asked for per entry (not announced).
    QHash<QUuid, int> &thumbRequested() { return m_thumbRequested; }

signals:
    void itemsChanged();
    void selectionChanged();
    void advancedChanged(bool advanced);
    void moveModeChanged(bool move);
    void pinnedChanged(bool pinned);
    void targetedChanged(bool targeted);
    void busyTextChanged();
    void thumbsChanged();

private:
    int indexOf(const QUuid &id) const;

    QUuid m_id = QUuid::createUuid();
    QList<ShelfItem> m_items;
    QSet<QUuid> m_selected;
    std::optional<QUuid> m_anchor;
    bool m_advanced = false;
    bool m_moveMode = false;
    bool m_pinned = false;
    bool m_targeted = false;
    std::optional<QString> m_busyText;
    quint64 m_busyToken = 0;
    QHash<QUuid, QImage> m_thumbs;
    QHash<QUuid, int> m_thumbRequested;
};

} // namespace qb
