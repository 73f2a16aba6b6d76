/*
 * Caches the permission state and signals each flag that changed since the last refresh.
 */
#include "Permissions.h"

#include "MenuTrackingGate.h"

namespace qb {

Permissions &Permissions::shared()
{
    static Permissions *instance = new Permissions;
    return *instance;
}

Permissions::Permissions(QObject *parent)
    : QObject(parent)
{
}

void Permissions::refresh()
{
    // Without a source the state keeps its last values, which are all false at first.
    if (isMenuTrackingPaused() || !m_source)
        return;
    const PermissionState next = m_source();
    // The whole state is replaced before any signal, so a slot reading another flag already sees
    // its new value.
    const PermissionState old = std::exchange(m_state, next);
    if (old.accessibility != next.accessibility)
        emit accessibilityChanged(next.accessibility);
    if (old.screenRecording != next.screenRecording)
        emit screenRecordingChanged(next.screenRecording);
    if (old.fullDiskAccess != next.fullDiskAccess)
        emit fullDiskAccessChanged(next.fullDiskAccess);
}

} // namespace qb
