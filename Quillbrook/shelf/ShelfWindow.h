#pragma once

#include <QRect>
#include <functional>
#include <memory>

namespace qb {

class ShelfModel;

// The floating window that shows one shelf. The views supply it; without them a shelf keeps
// its frame in the controller and shows nothing.
class ShelfWindow
{
public:
    virtual ~ShelfWindow() = default;
    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect &frame, bool animate) = 0;
    virtual void setMinimumSize(const QSize &size) = 0;
    // In front of other windows, on every workspace, without taking the focus.
    virtual void showWithoutActivating() = 0;
    virtual void close() = 0;
};

using ShelfWindowFactory = std::function<std::unique_ptr<ShelfWindow>(ShelfModel &model, const QRect &frame)>;

} // namespace qb
