#include "OverlayModel.h"

namespace qb {

void OverlayModel::show(const QString &name, const QString &path, const std::optional<QRect> &highlight,
                        const QRect &frame, bool hiddenTab, const std::optional<QRect> &pointedTab)
{
    const bool same = m_shown && m_name == name && m_path == path && m_highlight == highlight && m_frame == frame
        && m_hiddenTab == hiddenTab && m_pointedTab == pointedTab;
    if (same)
        return;
    m_name = name;
    m_path = path;
    m_isFolder = !path.isEmpty();
    m_hiddenTab = hiddenTab;
    m_highlight = highlight;
    m_pointedTab = pointedTab;
    m_frame = frame;
    m_shown = true;
    emit changed();
}

void OverlayModel::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

} // namespace qb
