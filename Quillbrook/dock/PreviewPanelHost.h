#pragma once

#include "DockItemInfo.h"
#include "WindowInfo.h"

#include <QRect>
#include <functional>
#include <optional>

namespace qb {

// What the preview controller needs of the preview panel, which shows a program's windows beside
// its taskbar button. The panel's views live apart from this library; tests record the calls.
class PreviewPanelHost
{
public:
    virtual ~PreviewPanelHost() = default;
    // Shows (or moves) the panel beside the item with one card per record; calls onShown once
    // it is on screen.
    virtual void show(const DockItemInfo &item, const WindowRecords &windows) = 0;
    // Hides the panel when it shows; calls onHidden.
    virtual void hide() = 0;
    // Hides the panel and releases its window; the next show builds it again.
    virtual void teardown() = 0;
    // The panel's frame while it is on screen, global coordinates.
    virtual std::optional<QRect> visibleFrame() const = 0;
    // Whether hovering a card brings its window forward for a look.
    virtual void setPeekEnabled(bool enabled) = 0;

    std::function<void()> onShown;
    // The desktop's panels, which say on which side of its button the panel goes.
    std::function<QList<QRect>()> dockZones;
    std::function<void()> onHidden;
};

} // namespace qb
