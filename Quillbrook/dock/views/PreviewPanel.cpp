/*
 * Drives the preview panel: show fills the state, then makes and places the view, and the cards
 * report back through the state's callbacks. Hovering leads through a delay to peek, which raises
 * a window for a look; unpeek puts back the tab and the window that were in front before. What to
 * put back is kept in m_previousWindow, m_tabToRestore and m_tabRestoreWindow. select and minimize
 * set m_didSelect and clear these fields before they hide the panel, so that hide does not undo
 * the user's choice.
 */
#include "PreviewPanel.h"

#include "Loc.h"
#include "PreviewContentView.h"
#include "PreviewPlacement.h"
#include "Runtime.h"
#include "WindowLoader.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace qb {

PreviewPanel::PreviewPanel(WindowLoader &loader, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_loader(loader)
    , m_settings(settings)
{
    m_state.onSelect = [this](const std::shared_ptr<WindowInfo> &window) { select(window); };
    m_state.onClose = [this](const std::shared_ptr<WindowInfo> &window) { close(window); };
    m_state.onMinimize = [this](const std::shared_ptr<WindowInfo> &window) { minimize(window); };
    m_state.onHoverWindow = [this](const std::shared_ptr<WindowInfo> &window) { schedulePeek(window); };
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &PreviewPanel::remakeView);
}

// The content is made again in the new language, in the place it had; a hidden one at its next
// show.
void PreviewPanel::remakeView()
{
    if (!m_view)
        return;
    // Frame and geometry are read before the view is destroyed.
    const std::optional<QRect> shown = visibleFrame();
    const QRect geometry = m_view->geometry();
    m_view.reset();
    if (!shown)
        return;
    // The state outlives the view, so the new one fills itself with the same program and windows.
    m_view = std::make_unique<PreviewContentView>(m_state, kCornerRadius);
    m_view->setGeometry(geometry);
    m_view->show();
}

PreviewPanel::~PreviewPanel() = default;

QSize PreviewPanel::cardSize(TLThumbSize size)
{
    switch (size) {
    case TLThumbSize::small: return {160, 100};
    case TLThumbSize::medium: return {200, 128};
    case TLThumbSize::large: return {260, 166};
    }
    // Reached only by a value with no case above, which gets the medium size.
    return {200, 128};
}

std::optional<QRect> PreviewPanel::visibleFrame() const
{
    if (!m_view || !m_view->isVisible())
        return std::nullopt;
    return m_view->frameGeometry();
}

void PreviewPanel::show(const DockItemInfo &item, const WindowRecords &windows)
{
    if (windows.isEmpty()) {
        hide();
        return;
    }
    if (visibleFrame()) {
        // Another button while the panel stays up: the window in front before the first one
        // is still the one to bring back.
        m_peekTask.cancel();
        unpeek();
    } else {
        m_previousWindow = 0;
        // hide and the next fresh show raise the number, so an answer that comes after them is
        // dropped. The QPointer covers a panel destroyed meanwhile.
        const quint64 showing = ++m_showing;
        m_loader.activeWindow([self = QPointer(this), showing](DesktopWindowId active) {
            if (self && self->m_showing == showing)
                self->m_previousWindow = active;
        });
    }
    m_didSelect = false;
    // Cleared only after the unpeek above, which does nothing without a peeked window.
    m_peekedWindow.reset();
    m_state.clearHover();
    m_state.setApp(item.appName, windows.first()->appIcon());
    m_state.setCardSize(cardSize(m_settings.tlThumbSize()));
    m_state.setWindows(windows);
    if (!m_view)
        m_view = std::make_unique<PreviewContentView>(m_state, kCornerRadius);
    // Placed once the state is filled, because the view's size hint counts the windows and uses
    // the card size.
    place(item);
    m_view->show();
    m_view->raise();
    if (onShown)
        onShown();
}

void PreviewPanel::place(const DockItemInfo &item)
{
    const QPoint centre = item.iconFrame.center();
    QScreen *screen = QGuiApplication::screenAt(centre);
    // An icon whose centre lies on no screen falls back to the primary one; with no screen at all
    // the rectangles stay empty.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect frame = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize size = PreviewPlacement::panelSize(m_view->sizeHint(), available);
    const QRect zone = PreviewPlacement::zoneOf(item.iconFrame, dockZones ? dockZones() : QList<QRect>());
    m_view->setGeometry(QRect(PreviewPlacement::panelOrigin(item.iconFrame, zone, frame, available, size), size));
}

void PreviewPanel::hide()
{
    // Read before the view is hidden, so onHidden is called only when a visible panel goes away,
    // not on each call.
    const bool wasVisible = visibleFrame().has_value();
    m_peekTask.cancel();
    if (!m_didSelect)
        unpeek();
    m_peekedWindow.reset();
    m_tabToRestore = {};
    m_tabRestoreWindow = 0;
    if (m_view)
        m_view->hide();
    m_state.setWindows({});
    m_state.clearHover();
    m_previousWindow = 0;
    ++m_showing;
    if (wasVisible && onHidden)
        onHidden();
}

void PreviewPanel::teardown()
{
    // First, because hide needs the view to tell whether it was visible and onHidden is due.
    hide();
    m_view.reset();
}

void PreviewPanel::select(const std::shared_ptr<WindowInfo> &window)
{
    m_didSelect = true;
    m_tabToRestore = {};
    m_tabRestoreWindow = 0;
    m_peekedWindow.reset();
    m_previousWindow = 0;
    m_peekTask.cancel();
    m_loader.focus(window);
    hide();
}

void PreviewPanel::close(const std::shared_ptr<WindowInfo> &window)
{
    // Closing takes the whole window with all its tabs, so every card of it goes.
    const DesktopWindowId owner = window->ownerWindow();
    m_loader.close(owner);
    // A peek at the closing window is forgotten, so a later unpeek has nothing to undo and presses
    // no tab of a window that is going away.
    if (m_peekedWindow && m_peekedWindow->ownerWindow() == owner)
        m_peekedWindow.reset();
    if (m_tabRestoreWindow == owner) {
        m_tabToRestore = {};
        m_tabRestoreWindow = 0;
    }
    m_state.removeWindow(owner);
    if (m_state.windows().isEmpty())
        hide();
}

void PreviewPanel::minimize(const std::shared_ptr<WindowInfo> &window)
{
    m_didSelect = true;
    m_tabToRestore = {};
    m_tabRestoreWindow = 0;
    m_previousWindow = 0;
    m_peekTask.cancel();
    // Minimizing from a tab's card takes the whole window, hence the owner's number.
    m_loader.minimize(window->ownerWindow());
    hide();
}

void PreviewPanel::schedulePeek(const std::shared_ptr<WindowInfo> &window)
{
    if (!m_peekEnabled || m_didSelect)
        return;
    // A null window ends the peek, after the same delay that starts one. The choice is checked
    // again when the delay is over.
    m_peekTask.start(scheduler(), kPeekDelay, this, [this, window] {
        if (m_didSelect)
            return;
        if (window)
            peek(window);
        else
            unpeek();
    });
}

void PreviewPanel::restoreTab()
{
    if (m_tabToRestore)
        m_loader.pressTab(m_tabToRestore);
    m_tabToRestore = {};
    m_tabRestoreWindow = 0;
}

void PreviewPanel::peek(const std::shared_ptr<WindowInfo> &window)
{
    if (m_peekedWindow && m_peekedWindow->id() == window->id())
        return;
    // The fields hold one window's tab at a time, so the former window gets its tab back before
    // another is recorded.
    if (m_tabRestoreWindow != 0 && m_tabRestoreWindow != window->ownerWindow())
        restoreTab();
    // Recorded once per window: with tab 1 selected, peeking at tab 2 and then tab 3 still keeps
    // tab 1 as the one to restore.
    if (window->tabElement() && !m_tabToRestore) {
        // Only the selected tab's record carries its window's number.
        for (const std::shared_ptr<WindowInfo> &entry : m_state.windows())
            if (entry->tabElement() && entry->windowID() != 0 && entry->ownerWindow() == window->ownerWindow()) {
                m_tabToRestore = entry->tabElement();
                break;
            }
        m_tabRestoreWindow = window->ownerWindow();
    }
    m_peekedWindow = window;
    m_loader.raiseWindow(window);
}

void PreviewPanel::unpeek()
{
    if (!m_peekedWindow)
        return;
    // The tab goes back first, so that the previous window is the last to come forward.
    restoreTab();
    m_peekedWindow.reset();
    // While the window in front before is unknown, the number is 0 and the peeked window stays
    // where it is.
    if (m_previousWindow != 0)
        m_loader.activate(m_previousWindow);
}

} // namespace qb

#include "moc_PreviewPanel.cpp"
