#include "SearchPanelHost.h"

#include "IconCache.h"
#include "SearchController.h"
#include "SearchPanel.h"
#include "SearchPopupView.h"
#include "Shapes.h"

namespace qb {

SearchPanelHost::SearchPanelHost(SearchController &controller, const Services &services)
    : m_view(new SearchPopupView(controller, services.index, services.roots))
{
    m_view->setOpenIndexSettings(services.openIndexSettings);
    m_panel = std::make_unique<SearchPanel>(m_view, services.store);
    QPointer<SearchController> owner(&controller);
    m_panel->onCancel = [owner] {
        if (owner)
            owner->hide();
    };
}

// The images the panel's rows shared are kept only while a panel may show them again: the file
// icons by kind and the shadows painted go with it.
SearchPanelHost::~SearchPanelHost()
{
    IconCache::shared().removeAll();
    releaseShadowImages();
}

void SearchPanelHost::orderFront()
{
    m_panel->positionOnScreen();
    if (!m_panel->isVisible()) {
        m_panel->setAcceptsFocus(false);
        m_panel->show();
    }
    m_panel->raise();
}

void SearchPanelHost::makeKey()
{
    m_panel->setAcceptsFocus(true);
    m_panel->raise();
    m_panel->activateWindow();
    m_view->focusField();
}

void SearchPanelHost::orderOut()
{
    m_panel->hide();
}

bool SearchPanelHost::isKey() const
{
    return m_panel->isActiveWindow();
}

void installSearchPanel(SearchController &controller, const SearchPanelHost::Services &services)
{
    controller.setPanelFactory(
        [&controller, services] { return std::make_unique<SearchPanelHost>(controller, services); });
}

} // namespace qb
