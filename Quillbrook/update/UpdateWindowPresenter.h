#pragma once

namespace qb {

// The update window as the checker sees it. The window (built on the checker's phase) puts
// itself in here; until one does, the checker uses a window that never opens.
class UpdateWindowPresenter
{
public:
    virtual ~UpdateWindowPresenter() = default;
    virtual bool isWindowOpen() const = 0;
    // Opens the window, or brings it forward, and activates the program.
    virtual void presentWindow() = 0;
    // Closes the window for one of its buttons. A close the user makes any other way is
    // reported through UpdateChecker::windowWillClose instead.
    virtual void dismissWindow() = 0;
};

// Stands in until the update window exists: nothing opens, so nothing blocks a check.
class NoUpdateWindow final : public UpdateWindowPresenter
{
public:
    bool isWindowOpen() const override { return false; }
    void presentWindow() override { }
    void dismissWindow() override { }
};

} // namespace qb
