/*
 * Gates every drop on two settings that must both be on, then passes it to the installed opener,
 * whose answer becomes the result; with no opener set, the drop is refused.
 */
#include "StatusItemDropTarget.h"

#include "AppSettings.h"

namespace qb {

bool StatusItemDropTarget::statusDropAllowed()
{
    const AppSettings &settings = AppSettings::shared();
    return settings.value<bool>(AppSettings::Key::dsEnabled)
        && settings.value<bool>(AppSettings::Key::dsStatusItemDrop);
}

bool StatusItemDropTarget::performDrop(const QMimeData &data)
{
    if (!statusDropAllowed() || !m_opener)
        return false;
    return m_opener(data);
}

} // namespace qb
