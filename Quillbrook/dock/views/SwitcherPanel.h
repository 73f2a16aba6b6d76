#pragma once

#include "SwitcherPanelHost.h"

#include <QObject>
#include <memory>

namespace qb {

class SwitcherContentView;
class SwitcherState;

// The switcher's floating panel, centred on the screen under the pointer. It never takes the
// focus: the switcher's keys reach it through the desktop's keyboard grab, not through the window.
class SwitcherPanel final : public QObject, public SwitcherPanelHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitcherPanel)
public:
    static constexpr int kCornerRadius = 32;

    // The state outlives the panel.
    explicit SwitcherPanel(SwitcherState &state, QObject *parent = nullptr);
    ~SwitcherPanel() override;

    void show() override;
    void orderOut() override;
    void hide() override;
    bool isVisible() const override;

    // The panel's window; none until the first show and after a hide.
    SwitcherContentView *view() const { return m_view.get(); }

private:
    SwitcherState &m_state;
    std::unique_ptr<SwitcherContentView> m_view;
};

} // namespace qb
