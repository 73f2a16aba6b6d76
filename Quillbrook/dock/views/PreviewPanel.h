#pragma once

#include "AppSettings.h"
#include "PreviewPanelHost.h"
#include "PreviewState.h"
#include "Scheduler.h"

#include <QObject>
#include <memory>

namespace qb {

class PreviewContentView;
class WindowLoader;

// The floating panel beside a taskbar button with one card per window (or tab) of its program.
// It carries out what the cards ask for: focus a window, close it, minimize it, and peek: while
// the pointer rests on a card for `kPeekDelay`, that window comes forward without the panel
// going away; leaving the cards, or the panel hiding without a choice, brings back the tab and
// the window that were in front before.
class PreviewPanel final : public QObject, public PreviewPanelHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewPanel)
public:
    static constexpr Seconds kPeekDelay = 450ms;
    static constexpr int kCornerRadius = 28;

    // The loader runs the window calls; both outlive the panel.
    PreviewPanel(WindowLoader &loader, AppSettings &settings, QObject *parent = nullptr);
    ~PreviewPanel() override;

    void show(const DockItemInfo &item, const WindowRecords &windows) override;
    void hide() override;
    void teardown() override;
    std::optional<QRect> visibleFrame() const override;
    void setPeekEnabled(bool enabled) override { m_peekEnabled = enabled; }

    PreviewState &state() { return m_state; }
    // The panel's window; none until the first show and after a teardown.
    PreviewContentView *view() const { return m_view.get(); }

    // The card actions.
    void select(const std::shared_ptr<WindowInfo> &window);
    void close(const std::shared_ptr<WindowInfo> &window);
    void minimize(const std::shared_ptr<WindowInfo> &window);
    // The hovered card changed (none: the pointer left the cards).
    void schedulePeek(const std::shared_ptr<WindowInfo> &window);
    void peek(const std::shared_ptr<WindowInfo> &window);
    void unpeek();

    static QSize cardSize(TLThumbSize size);

private:
    void restoreTab();
    void place(const DockItemInfo &item);
    void remakeView();

    WindowLoader &m_loader;
    AppSettings &m_settings;
    PreviewState m_state;
    std::unique_ptr<PreviewContentView> m_view;
    bool m_peekEnabled = true;
    bool m_didSelect = false; // a window was focused or minimized from the panel
    std::shared_ptr<WindowInfo> m_peekedWindow;
    AXElementRef m_tabToRestore; // the tab selected in the peeked window before the peek
    DesktopWindowId m_tabRestoreWindow = 0;
    DesktopWindowId m_previousWindow = 0; // in front when the panel came on screen
    quint64 m_showing = 0; // an answer about the window in front for an earlier showing is dropped
    ScheduledTask m_peekTask;
};

} // namespace qb
