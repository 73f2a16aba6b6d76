#pragma once

namespace qb {

// What the window switcher needs of its panel, which draws the switcher's state in the middle of
// the screen. The panel's views live apart from this library; tests record the calls.
class SwitcherPanelHost
{
public:
    virtual ~SwitcherPanelHost() = default;
    // Builds the window on first use, sizes and centres it on the screen under the pointer and
    // brings it to the front without taking the focus.
    virtual void show() = 0;
    // Takes the window off the screen and keeps it for the next session.
    virtual void orderOut() = 0;
    // Takes the window off the screen and releases it.
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace qb
