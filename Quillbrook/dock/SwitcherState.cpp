/*
 * Holds what the switcher's views draw and signals changes to them, while a click travels the
 * other way, through `pick` to the installed callback.
 */
#include "SwitcherState.h"

namespace qb {

SwitcherState::SwitcherState(QObject *parent)
    : QObject(parent)
{ }

std::shared_ptr<WindowInfo> SwitcherState::selectedWindow() const
{
    // The index is stored unchecked and the list can shrink beneath it, so each read tests the
    // range; an empty list gives none even at index 0.
    if (m_selectedIndex < 0 || m_selectedIndex >= m_windows.size())
        return nullptr;
    return m_windows.at(m_selectedIndex);
}

QString SwitcherState::counterText() const
{
    if (!selectedWindow())
        return {};
    return QStringLiteral("%1/%2").arg(m_selectedIndex + 1).arg(m_windows.size());
}

void SwitcherState::setWindows(const WindowRecords &windows)
{
    m_windows = windows;
    emit windowsChanged();
}

void SwitcherState::setSelectedIndex(int index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

void SwitcherState::setCardSize(QSize size)
{
    if (m_cardSize == size)
        return;
    m_cardSize = size;
    emit cardSizeChanged();
}

void SwitcherState::pick(int index) const
{
    if (onPick)
        onPick(index);
}

} // namespace qb

#include "moc_SwitcherState.cpp"
