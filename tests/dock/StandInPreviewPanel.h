#pragma once

#include "PreviewPanelHost.h"

#include <functional>
#include <utility>

namespace qb::test {

// The preview panel's stand-in where the controller runs against a real desktop: keeps what it
// was last asked to show and how often, and shows as the real panel reports it. `onShow` runs at
// every show, for a benchmark's clock.
class StandInPreviewPanel final : public PreviewPanelHost
{
public:
    void show(const DockItemInfo &shownItem, const WindowRecords &shownWindows) override
    {
        item = shownItem;
        windows = shownWindows;
        ++shows;
        if (onShow)
            onShow();
        if (!std::exchange(visible, true) && onShown)
            onShown();
    }
    void hide() override
    {
        if (std::exchange(visible, false) && onHidden)
            onHidden();
    }
    void teardown() override { hide(); }
    std::optional<QRect> visibleFrame() const override
    {
        return visible ? std::optional<QRect>(QRect(0, 0, 10, 10)) : std::nullopt;
    }
    void setPeekEnabled(bool) override { }

    DockItemInfo item;
    WindowRecords windows;
    int shows = 0;
    bool visible = false;
    std::function<void()> onShow;
};

} // namespace qb::test
