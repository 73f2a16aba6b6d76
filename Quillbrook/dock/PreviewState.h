#pragma once

#include "WindowInfo.h"

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QUuid>
#include <functional>

namespace qb {

// What the preview panel's views draw: the program, its cards and the hovered one. The panel
// controller writes it and installs the callbacks; the views only report through them.
class PreviewState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewState)
public:
    explicit PreviewState(QObject *parent = nullptr);

    QString appName() const { return m_appName; }
    QIcon appIcon() const { return m_appIcon; }
    const WindowRecords &windows() const { return m_windows; }
    QUuid hoveredID() const { return m_hoveredID; }
    QSize cardSize() const { return m_cardSize; }

    void setApp(const QString &name, const QIcon &icon);
    void setCardSize(QSize size);
    void setWindows(const WindowRecords &windows);
    // Takes out every card of the window; the others keep their order.
    void removeWindow(DesktopWindowId ownerWindow);
    void clearHover();

    // The pointer entered or left a card. A leave reported after another card took the hover
    // changes nothing, whichever order the two arrive in.
    void cardEntered(const std::shared_ptr<WindowInfo> &window);
    void cardLeft(const std::shared_ptr<WindowInfo> &window);

    std::function<void(const std::shared_ptr<WindowInfo> &)> onSelect;
    std::function<void(const std::shared_ptr<WindowInfo> &)> onClose;
    std::function<void(const std::shared_ptr<WindowInfo> &)> onMinimize;
    // The newly hovered card's record, or none when the hover ended.
    std::function<void(const std::shared_ptr<WindowInfo> &)> onHoverWindow;

signals:
    void appChanged();
    void windowsChanged();
    void hoverChanged();

private:
    QString m_appName;
    QIcon m_appIcon;
    WindowRecords m_windows;
    QUuid m_hoveredID;
    QSize m_cardSize{200, 128};
};

} // namespace qb
