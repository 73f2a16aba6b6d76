#pragma once

#include "AXElement.h"
#include "DesktopAvailability.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QUuid>
#include <memory>

namespace qb {

// What the window manager reads about one window, or one tab of a file manager window, off the
// GUI thread; the GUI thread turns it into a WindowInfo.
struct WindowFields {
    DesktopWindowId windowID = 0; // 0 for a tab that is not its window's selected tab
    DesktopWindowId ownerWindow = 0; // the window itself, or the window holding the tab
    AXElementRef tabElement; // the tab's button, for a tab record
    qint64 pid = 0;
    QString appName;
    QString title;
    bool isMinimized = false;
};

// One window (or tab) of another program, shared by the controller that listed it, the panel and
// its cards. Every field but the thumbnail is fixed when it is made; the thumbnail arrives later
// on the GUI thread and every view showing the record hears of it.
class WindowInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowInfo)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
public:
    // GUI thread; a new id each time, no thumbnail yet.
    static std::shared_ptr<WindowInfo> make(const WindowFields &fields);

    QUuid id() const { return m_id; }
    DesktopWindowId windowID() const { return m_fields.windowID; }
    DesktopWindowId ownerWindow() const { return m_fields.ownerWindow; }
    const AXElementRef &tabElement() const { return m_fields.tabElement; }
    qint64 pid() const { return m_fields.pid; }
    QString appName() const { return m_fields.appName; }
    QString title() const { return m_fields.title; }
    bool isMinimized() const { return m_fields.isMinimized; }
    QIcon appIcon() const { return m_appIcon; }

    QImage image() const { return m_image; }
    // GUI thread.
    void setImage(const QImage &image);

signals:
    void imageChanged();

private:
    explicit WindowInfo(const WindowFields &fields);

    QUuid m_id;
    WindowFields m_fields;
    QIcon m_appIcon;
    QImage m_image;
};

using WindowRecords = QList<std::shared_ptr<WindowInfo>>;

} // namespace qb
