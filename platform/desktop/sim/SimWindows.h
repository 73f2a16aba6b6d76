#pragma once

#include "DockPanel.h"
#include "SimActivation.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QHash>
#include <QMutex>
#include <atomic>

namespace qb {

// The windows of the simulated desktop, its panel and what each window shows. Tests add windows
// and buttons; the services behave as the real desktop's do.
class SimWindows final : public WindowList, public WindowCapture, public DockPanel
{
public:
    // Opens a window in front of the others, with the focus.
    void open(const DesktopWindow &window, const QImage &content = {});
    void setContent(DesktopWindowId window, const QImage &content);
    void setTaskbarButton(DesktopWindowId window, const QRect &frame);
    void setZones(const QList<QRect> &zones);
    void setUnavailable(const QString &reason); // empty: available again
    // Says each change of the focused window (install it as the desktop's activation watcher).
    SimActivation &activation() { return m_activation; }
    // How many times the windows were listed: on a real desktop each listing is a round of
    // requests to the display server.
    int listings() const { return m_listings; }
    // How many windows were captured: on a real desktop each capture may wait for a repaint.
    int captures() const { return m_captures; }

    DesktopAvailability availability() const override;
    QList<DesktopWindow> windows() override;
    DesktopWindowId activeWindow() override;
    DesktopResult<void> activate(DesktopWindowId window) override;
    DesktopResult<void> minimize(DesktopWindowId window) override;
    DesktopResult<void> close(DesktopWindowId window) override;
    std::optional<QImage> capture(DesktopWindowId window, int maxSide) override;
    QList<QRect> zones() override;
    std::optional<TaskbarButton> buttonAt(QPoint point) override;

private:
    int indexOf(DesktopWindowId window) const;
    std::optional<DesktopError> refusal(DesktopWindowId window) const;
    void announceChange(DesktopWindowId before);

    mutable QMutex m_lock;
    QString m_unavailable;
    QList<DesktopWindow> m_windows; // front first
    DesktopWindowId m_active = 0;
    QHash<DesktopWindowId, QImage> m_content;
    QHash<DesktopWindowId, QImage> m_lastImage;
    QHash<DesktopWindowId, QRect> m_buttons;
    QList<QRect> m_zones;
    SimActivation m_activation;
    std::atomic<int> m_listings{0};
    std::atomic<int> m_captures{0};
};

} // namespace qb
