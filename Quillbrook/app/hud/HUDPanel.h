#pragma once

#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

namespace qb {

class HUDModel;

// The floating window that shows a HUDModel. The core decides when and where; the views
// library supplies the window.
class HUDPanel
{
public:
    virtual ~HUDPanel() = default;
    // The content laid out at once, measured.
    virtual QSize fittingSize() = 0;
    // Placed at `frame` and brought to the front without taking the keyboard.
    virtual void showAt(const QRect &frame) = 0;
    virtual void orderOut() = 0;
    virtual bool isShown() const = 0;
    virtual QRect frame() const = 0;
};

using HUDPanelFactory = std::function<std::unique_ptr<HUDPanel>(HUDModel &model, std::function<void()> onReveal,
                                                                std::function<void()> onClose)>;

} // namespace qb
