/*
 * A run calls healthNotes and then writableOrWaitingForRoom before it scans: the first gathers
 * what happened to the index file, the second ends the run early while the disk is full and leaves
 * a GUI-thread timer that requests a sync of the current roots.
 */
#include "IndexManager.h"

#include "IndexSettings.h"
#include "Loc.h"
#include "Runtime.h"

// The index file's health: made anew when damaged or deleted, and a full disk waited out.
namespace qb {

bool IndexManager::writableOrWaitingForRoom(const LocalizedText &title, const QList<LiveText> &notes)
{
    // On false the run is already finished with its result text, so the caller must return without
    // finishing it again.
    if (!m_db->isDiskFull() || m_db->reopenWhenWritable())
        return true;
    finishRun(false, title,
              LocalizedText{QStringLiteral("Ổ đĩa đã đầy: chỉ mục chưa được cập nhật, sẽ đồng bộ khi có chỗ trống")},
              {}, notes);
    onMain([this] { watchForRoom(); });
    return false;
}

void IndexManager::watchForRoom()
{
    if (m_roomTimer.isActive())
        return;
    m_roomTimer.startRepeating(scheduler(), kRoomCheckInterval, this, [this] {
        if (!m_db->hasRoom())
            return;
        m_roomTimer.cancel();
        sync(m_folders.rootURLs());
    });
}

QList<LiveText> IndexManager::healthNotes()
{
    // A notice kept by applyPathChanges is used only when this check finds nothing, and cleared so
    // that one run takes it.
    IndexDatabase::Notice notice = m_db->checkHealth();
    if (notice == IndexDatabase::Notice::none)
        notice = std::exchange(m_healthNotice, IndexDatabase::Notice::none);
    switch (notice) {
    case IndexDatabase::Notice::recreatedDamaged:
        return {LocalizedText{QStringLiteral("chỉ mục bị hỏng nên đã được tạo lại")}};
    case IndexDatabase::Notice::recreatedDeleted:
        return {LocalizedText{QStringLiteral("tệp chỉ mục bị xoá nên đã được tạo lại")}};
    case IndexDatabase::Notice::none: break;
    }
    return {};
}

} // namespace qb
