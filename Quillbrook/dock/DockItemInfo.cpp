/*
 * Equality of taskbar buttons; one that has moved compares unequal.
 */
#include "DockItemInfo.h"

namespace qb {

bool DockItemInfo::operator==(const DockItemInfo &other) const
{
    return pid == other.pid && window == other.window && iconFrame == other.iconFrame;
}

} // namespace qb
