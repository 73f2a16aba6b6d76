/*
 * Keeps the overlay's content and signals once per change, after all fields are written, so that a
 * listener reads a consistent state.
 */
#include "OverlayModel.h"

namespace qb {

void OverlayModel::show(const QString &name, const QString &path, const std::optional<QRect> &highlight,
                        const QRect &frame, bool hiddenTab, const std::optional<QRect> &pointedTab)
{
    // A highlighted tab is the one under the pointer when nothing else is said.
    const std::optional<QRect> pointed = pointedTab ? pointedTab : highlight;
    // m_shown is part of the test: the same content shown again after hide() still signals.
    const bool same = m_shown && m_name == name && m_path == path && m_highlight == highlight && m_frame == frame
        && m_hiddenTab == hiddenTab && m_pointedTab == pointed;
    if (same)
        return;
    m_name = name;
    m_path = path;
    m_isFolder = !path.isEmpty();
    m_hiddenTab = hiddenTab;
    m_highlight = highlight;
    m_pointedTab = pointed;
    m_frame = frame;
    m_shown = true;
    emit changed();
}

void OverlayModel::hide()
{
    if (!m_shown)
        return;
    // The content stays; only the flag drops.
    m_shown = false;
    emit changed();
}

} // namespace qb

#include "moc_OverlayModel.cpp"
