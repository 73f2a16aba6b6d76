#pragma once

#include "SearchPanelHandle.h"

#include <functional>
#include <memory>

namespace qb {

class DefaultsStore;
class IndexManager;
class IndexSettings;
class SearchController;
class SearchPanel;
class SearchPopupView;

// The panel the search controller drives: a SearchPanel holding the popup view. Shown, it
// keeps away from the keyboard until the controller makes it key.
class SearchPanelHost final : public SearchPanelHandle
{
public:
    struct Services {
        IndexManager &index;
        IndexSettings &roots;
        DefaultsStore &store;
        std::function<void()> openIndexSettings;
    };
    SearchPanelHost(SearchController &controller, const Services &services);
    ~SearchPanelHost() override;

    void orderFront() override;
    void makeKey() override;
    void orderOut() override;
    bool isKey() const override;

    SearchPanel *panel() const { return m_panel.get(); }
    SearchPopupView *view() const { return m_view; }

private:
    std::unique_ptr<SearchPanel> m_panel;
    SearchPopupView *m_view;
};

// Gives the controller its panel: made on the first show, released by the controller.
void installSearchPanel(SearchController &controller, const SearchPanelHost::Services &services);

} // namespace qb
