#pragma once

#include "DesktopAvailability.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

namespace qb {

// What the hover overlay shows over a file-manager window: the folder a click there would move
// the dialog to (or the name of what is no folder), the tab under the pointer, where the window
// lies, and whether the overlay is up. The overlay's window follows it.
class OverlayModel final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QString name() const { return m_name; }
    QString path() const { return m_path; } // "" when there is no folder
    bool isFolder() const { return m_isFolder; }
    // A tab not shown in its window, whose folder is not known until it is.
    bool isHiddenTab() const { return m_hiddenTab; }
    // The highlighted tab's frame relative to the window's top-left corner.
    std::optional<QRect> highlight() const { return m_highlight; }
    // The frame of the tab under the pointer, shown or not, relative to the window (the
    // highlighted one when none is given): the file manager shows its tooltip just below it.
    std::optional<QRect> pointedTab() const { return m_pointedTab; }
    QRect frame() const { return m_frame; } // the window's, global, origin top-left
    bool isShown() const { return m_shown; }

    // Writes only what differs, then says `changed` once when anything did.
    void show(const QString &name, const QString &path, const std::optional<QRect> &highlight, const QRect &frame,
              bool hiddenTab = false, const std::optional<QRect> &pointedTab = std::nullopt);
    void hide();

    // The overlay's own window, never counted as a window under the pointer; 0 until it exists.
    DesktopWindowId ownWindow() const { return m_ownWindow; }
    void setOwnWindow(DesktopWindowId window) { m_ownWindow = window; }

signals:
    void changed();

private:
    QString m_name;
    QString m_path;
    bool m_isFolder = false;
    bool m_hiddenTab = false;
    std::optional<QRect> m_highlight;
    std::optional<QRect> m_pointedTab;
    QRect m_frame;
    bool m_shown = false;
    DesktopWindowId m_ownWindow = 0;
};

} // namespace qb
