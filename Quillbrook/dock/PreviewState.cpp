/*
 * Holds the data the preview panel draws and signals when it changes. Cards report the pointer
 * through cardEntered() and cardLeft(), which update the hovered ID, signal, and then call
 * onHoverWindow.
 */
#include "PreviewState.h"

namespace qb {

PreviewState::PreviewState(QObject *parent)
    : QObject(parent)
{ }

void PreviewState::setApp(const QString &name, const QIcon &icon)
{
    m_appName = name;
    m_appIcon = icon;
    emit appChanged();
}

void PreviewState::setCardSize(QSize size)
{
    m_cardSize = size;
}

void PreviewState::setWindows(const WindowRecords &windows)
{
    m_windows = windows;
    emit windowsChanged();
}

void PreviewState::removeWindow(DesktopWindowId ownerWindow)
{
    // Several records can share one owner window, so all matches go; without a match no signal is
    // sent.
    const qsizetype removed = m_windows.removeIf(
        [ownerWindow](const std::shared_ptr<WindowInfo> &record) { return record->ownerWindow() == ownerWindow; });
    if (removed > 0)
        emit windowsChanged();
}

void PreviewState::clearHover()
{
    // Unlike cardLeft(), this does not call onHoverWindow.
    if (m_hoveredID.isNull())
        return;
    m_hoveredID = {};
    emit hoverChanged();
}

void PreviewState::cardEntered(const std::shared_ptr<WindowInfo> &window)
{
    m_hoveredID = window->id();
    emit hoverChanged();
    if (onHoverWindow)
        onHoverWindow(window);
}

void PreviewState::cardLeft(const std::shared_ptr<WindowInfo> &window)
{
    // Entering B before A's leave arrives makes B the hovered ID, so A's leave must not clear it.
    if (m_hoveredID != window->id())
        return;
    m_hoveredID = {};
    emit hoverChanged();
    if (onHoverWindow)
        onHoverWindow(nullptr);
}

} // namespace qb

#include "moc_PreviewState.cpp"
