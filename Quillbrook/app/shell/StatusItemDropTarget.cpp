#include "StatusItemDropTarget.h"

#include "AppSettings.h"

namespace qb {

bool StatusItemDropTarget::statusDropAllowed()
{
    return AppSettings::shared().dsEnabled() && AppSettings::shared().dsStatusItemDrop();
}

bool StatusItemDropTarget::performDrop(const QMimeData &data)
{
    if (!statusDropAllowed() || !m_opener)
        return false;
    return m_opener(data);
}

} // namespace qb
