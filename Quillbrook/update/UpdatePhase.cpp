/*
 * Builds the phases that carry a payload, each filling just its own field so that the others keep
 * their defaults.
 */
#include "UpdatePhase.h"

namespace qb {

UpdatePhase UpdatePhase::available(const ReleaseInfo &release)
{
    UpdatePhase out(Kind::available);
    out.m_release = release;
    return out;
}

UpdatePhase UpdatePhase::downloading(double fraction)
{
    UpdatePhase out(Kind::downloading);
    out.m_fraction = fraction;
    return out;
}

UpdatePhase UpdatePhase::failed(const QString &message)
{
    UpdatePhase out(Kind::failed);
    out.m_message = message;
    return out;
}

bool UpdatePhase::isBusy() const
{
    // An offered release is not busy, so a new check may replace it.
    return m_kind == Kind::checking || m_kind == Kind::downloading || m_kind == Kind::installing;
}

} // namespace qb
