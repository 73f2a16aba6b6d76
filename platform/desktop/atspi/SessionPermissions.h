#pragma once

#include "AccessibilityBus.h"
#include "DesktopPermissions.h"

#include <QStringList>

namespace qb {

class AtspiElements;

// What a Linux session grants the program:
// - accessibility: the accessibility bus is reachable and switched on; the program can switch
//   it on itself (and keeps it on at login through an autostart entry);
// - screen capture: an X11 session, or Xwayland for the X11 programs' windows (not natively on
//   Wayland nor without a display server);
// - full disk access: every indexed folder can be read;
// - automation of the file manager: a file manager whose interface tree is readable runs.
// Changes of the accessibility switch are announced, so nothing polls. GUI thread, except
// fileManagerAutomation.
class SessionPermissions final : public DesktopPermissions
{
public:
    SessionPermissions(AtspiElements &elements, std::function<QStringList()> indexedFolders);

    bool accessibilityTrusted() const override;
    bool screenCaptureAllowed() const override;
    bool fullDiskAccess() const override;
    DesktopAutomationAnswer fileManagerAutomation(bool prompt) override;
    // The accessibility switch and the windows of the readable file managers.
    QString automationSignature() const override;
    bool openPrivacySettings(const QString &area) override;
    bool hasPrivacySettings(const QString &area) const override;
    bool canRequest(const QString &area) const override;
    bool request(const QString &area) override;
    QString note(const QString &area) const override;
    bool announcesChanges() const override { return true; }

    AccessibilityBus &bus() { return m_bus; }
    // The folders among `folders` that cannot be listed.
    static QStringList unreadable(const QStringList &folders);

private:
    AtspiElements &m_elements;
    std::function<QStringList()> m_indexedFolders;
    AccessibilityBus m_bus;
    bool m_switchedOnHere = false;
    mutable std::optional<quint64> m_windowChanges; // the window list's change count last read
    mutable QStringList m_fileManagerWindows; // their ids, as read then
};

} // namespace qb
