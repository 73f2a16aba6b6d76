#pragma once

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "ManualTime.h"
#include "PreviewPanelHost.h"
#include "SimElements.h"
#include "SimFileManager.h"
#include "SimInput.h"
#include "SimKeyboard.h"
#include "SimWindows.h"
#include "SwitcherPanelHost.h"
#include "TestEnvironment.h"

#include <QStringList>

namespace qb::test {

// The simulated desktop the dock tests stand on: windows, a panel along the bottom of the
// 800 × 600 offscreen screen, the pointer, the keyboard, the programs' interface trees and the
// file manager's windows, installed as the desktop's services, with manual time and settings of
// their own.
struct SimDock {
    static constexpr QRect kPanel{0, 570, 800, 30};

    SimDock();
    ~SimDock();

    // Opens a window of `program` and gives it a taskbar button at `button` (none when null).
    DesktopWindow open(DesktopWindowId id, qint64 pid, const QString &program, const QString &title,
                       const QRect &button = {}, bool minimized = false);
    void move(QPoint point);
    // Alt held down or let go, as the pointer's modifiers report it.
    void holdAlt(bool held);

    TestEnvironment environment;
    ManualTime time;
    DefaultsStore store;
    AppSettings settings;
    SimWindows windows;
    SimInput input;
    SimKeyboard keyboard;
    SimElements elements;
    SimFileManager fileManager;
};

// The preview panel's stand-in: records what the controller asked of it and reports shown and
// hidden as the real panel does.
class RecordingPanel final : public PreviewPanelHost
{
public:
    void show(const DockItemInfo &item, const WindowRecords &windows) override;
    void hide() override;
    void teardown() override;
    std::optional<QRect> visibleFrame() const override { return m_frame; }
    void setPeekEnabled(bool enabled) override { peekEnabled = enabled; }

    QStringList calls;
    DockItemInfo item;
    WindowRecords windows;
    bool peekEnabled = false;
    QRect frameWhenShown{200, 380, 400, 180};

private:
    std::optional<QRect> m_frame;
};

// The switcher panel's stand-in: records the calls and whether it shows.
class RecordingSwitcherPanel final : public SwitcherPanelHost
{
public:
    void show() override
    {
        calls << QStringLiteral("show");
        m_visible = true;
    }
    void orderOut() override
    {
        calls << QStringLiteral("orderOut");
        m_visible = false;
    }
    void hide() override
    {
        calls << QStringLiteral("hide");
        m_visible = false;
    }
    bool isVisible() const override { return m_visible; }

    QStringList calls;

private:
    bool m_visible = false;
};

} // namespace qb::test
