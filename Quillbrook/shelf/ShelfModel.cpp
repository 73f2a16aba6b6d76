/*
 * Keeps one shelf's entries, selection, thumbnails and flags, and announces changes by signals.
 * Selection, anchor and thumbnails refer to entries by id rather than position, so they stay right
 * when m_items shifts; indexOf() turns an id into a position when one is needed. removeItems() and
 * clear() finish their changes before the first signal, so a slot does not see them half done. The
 * two modes are also written to AppSettings, from which the next model starts.
 */
#include "ShelfModel.h"

#include "AppSettings.h"
#include "ByteCountText.h"
#include "Localized.h"

#include <algorithm>

namespace qb {

ShelfModel::ShelfModel(QObject *parent)
    : QObject(parent)
    , m_advanced(AppSettings::shared().value<bool>(AppSettings::Key::dsAdvancedMode))
    , m_moveMode(AppSettings::shared().value<bool>(AppSettings::Key::dsMoveMode))
{ }

void ShelfModel::appendItems(const QList<ShelfItem> &items)
{
    if (items.isEmpty())
        return;
    m_items.append(items);
    emit itemsChanged();
}

void ShelfModel::removeItems(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    const qsizetype before = m_items.size();
    m_items.removeIf([&](const ShelfItem &item) { return ids.contains(item.id); });
    // Must be worked out before the ids are taken out below, or nothing would be left to find.
    const bool selectionTouched = m_selected.intersects(ids) || (m_anchor && ids.contains(*m_anchor));
    m_selected.subtract(ids);
    if (m_anchor && ids.contains(*m_anchor))
        m_anchor.reset();
    bool thumbsTouched = false;
    for (const QUuid &id : ids) {
        // remove() stands left of the || on purpose: the other way round, the first hit would stop
        // later thumbnails from being removed.
        thumbsTouched = m_thumbs.remove(id) || thumbsTouched;
        m_thumbRequested.remove(id);
    }
    // Ids that are not on the shelf change no count and so send no itemsChanged().
    if (m_items.size() != before)
        emit itemsChanged();
    if (selectionTouched)
        emit selectionChanged();
    if (thumbsTouched)
        emit thumbsChanged();
}

bool ShelfModel::relocate(const QUuid &id, const QUrl &url)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    m_items[index].url = url;
    // The file has left the shelf's cache folder, so it no longer counts as temporary, and
    // zipDestination() may then choose its new folder. The id stays, and with it the selection and
    // thumbnail.
    m_items[index].isTemporary = false;
    emit itemsChanged();
    return true;
}

const ShelfItem *ShelfModel::item(const QUuid &id) const
{
    const int index = indexOf(id);
    // Points into m_items, so it must not be kept across a change of the list.
    return index < 0 ? nullptr : &m_items[index];
}

void ShelfModel::clear()
{
    m_items.clear();
    m_selected.clear();
    m_thumbs.clear();
    emit itemsChanged();
    emit selectionChanged();
    emit thumbsChanged();
}

qint64 ShelfModel::totalSize() const
{
    qint64 total = 0;
    // Folders and unreadable entries have no size and add 0, so the sum covers plain files only.
    for (const ShelfItem &item : m_items)
        total += item.size.value_or(0);
    return total;
}

QString ShelfModel::caption() const
{
    if (m_items.isEmpty())
        return localized(QStringLiteral("Thả file vào đây"));
    return localizedCount(QStringLiteral("%@ mục · %@"), m_items.size(),
                           {QString::number(m_items.size()), byteCountText(totalSize())});
}

QList<ShelfItem> ShelfModel::selectedItems() const
{
    QList<ShelfItem> out;
    // Walks m_items rather than the set, which has no order, so the result follows the shelf's
    // order.
    for (const ShelfItem &item : m_items) {
        if (m_selected.contains(item.id))
            out.append(item);
    }
    return out;
}

bool ShelfModel::allSelected() const
{
    // Comparing counts is enough only while each selected id belongs to an entry; removeItems()
    // keeps to this by subtracting what it removes.
    return !m_items.isEmpty() && m_selected.size() == m_items.size();
}

void ShelfModel::toggleSelection(const QUuid &id)
{
    if (!m_selected.remove(id))
        m_selected.insert(id);
    // The anchor moves here even when the click deselected the entry.
    m_anchor = id;
    emit selectionChanged();
}

void ShelfModel::extendSelection(const QUuid &id)
{
    const int anchor = m_anchor ? indexOf(*m_anchor) : -1;
    const int target = indexOf(id);
    // With no usable anchor this acts as a plain toggle, which also makes `id` the anchor for the
    // next call.
    if (anchor < 0 || target < 0) {
        toggleSelection(id);
        return;
    }
    // The anchor itself stays. With it at 2, extending to 5 selects 2 to 5, and extending to 0
    // then adds 0 and 1.
    for (int i = std::min(anchor, target); i <= std::max(anchor, target); ++i)
        m_selected.insert(m_items[i].id);
    emit selectionChanged();
}

void ShelfModel::selectAll()
{
    m_selected.clear();
    for (const ShelfItem &item : m_items)
        m_selected.insert(item.id);
    emit selectionChanged();
}

void ShelfModel::deselectAll()
{
    m_selected.clear();
    m_anchor.reset();
    emit selectionChanged();
}

void ShelfModel::setAdvanced(bool advanced)
{
    const bool changed = m_advanced != advanced;
    m_advanced = advanced;
    // Stored even when this shelf's mode is unchanged, since another shelf may have stored the
    // opposite in the meantime.
    AppSettings::shared().setValue(AppSettings::Key::dsAdvancedMode, advanced);
    if (!advanced && (!m_selected.isEmpty() || m_anchor)) {
        m_selected.clear();
        m_anchor.reset();
        emit selectionChanged();
    }
    if (changed)
        emit advancedChanged(advanced);
}

void ShelfModel::setMoveMode(bool move)
{
    const bool changed = m_moveMode != move;
    m_moveMode = move;
    // Written without regard to `changed`, for the same reason as in setAdvanced().
    AppSettings::shared().setValue(AppSettings::Key::dsMoveMode, move);
    if (changed)
        emit moveModeChanged(move);
}

void ShelfModel::setPinned(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    emit pinnedChanged(pinned);
}

void ShelfModel::setTargeted(bool targeted)
{
    // Repeated calls with the same value send no signal, so views are not redrawn for nothing.
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    emit targetedChanged(targeted);
}

quint64 ShelfModel::showBusyText(const QString &text)
{
    m_busyText = text;
    emit busyTextChanged();
    // Each text raises the token, which makes all earlier ones stale. The first text gets 1.
    return ++m_busyToken;
}

void ShelfModel::clearBusyText(quint64 token)
{
    // The second test keeps a repeated clear with the same token from sending another signal.
    if (token != m_busyToken || !m_busyText)
        return;
    m_busyText.reset();
    emit busyTextChanged();
}

void ShelfModel::setThumb(const QUuid &id, const QImage &image)
{
    // An image can arrive after its entry was removed; storing it then would leave a thumbnail
    // that no entry uses.
    if (indexOf(id) < 0)
        return;
    m_thumbs.insert(id, image);
    emit thumbsChanged();
}

// A linear search; -1 means the entry is not on the shelf, and callers must test for it before
// indexing m_items.
int ShelfModel::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return i;
    }
    return -1;
}

} // namespace qb

#include "moc_ShelfModel.cpp"
