#pragma once

#include <QString>
#include <functional>

namespace qb {

enum class DesktopAutomationAnswer { granted, denied, notDetermined, targetNotRunning, unknown };

// What the desktop grants this program. Areas are "accessibility", "screenRecording",
// "automation" and "fullDiskAccess".
class DesktopPermissions
{
public:
    virtual ~DesktopPermissions() = default;
    virtual bool accessibilityTrusted() const = 0;
    virtual bool screenCaptureAllowed() const = 0;
    virtual bool fullDiskAccess() const = 0;
    // May block; never called on the GUI thread. `prompt` asks the user when not yet asked.
    virtual DesktopAutomationAnswer fileManagerAutomation(bool prompt) = 0;
    // What fileManagerAutomation's answer depends on, as far as the desktop tells it without
    // asking the file managers (which file managers show windows): while it stays the same the
    // answer is taken to stay too. Empty when the desktop cannot tell; then every refresh asks.
    // GUI thread.
    virtual QString automationSignature() const { return {}; }
    // Opens the desktop's settings for one privacy area; false when the desktop has none.
    virtual bool openPrivacySettings(const QString &area) = 0;
    // Whether the desktop has settings to open for the area (else no button offers them).
    virtual bool hasPrivacySettings(const QString &) const { return true; }
    // Whether the program can ask for the area itself (else no request button is shown), and
    // the asking: by default the settings are opened for the user to grant it.
    virtual bool canRequest(const QString &) const { return true; }
    virtual bool request(const QString &area) { return openPrivacySettings(area); }
    // What the user should know about the area's state ("" for nothing more than granted or
    // not): why it cannot be granted here, or what granting it means.
    virtual QString note(const QString &) const { return {}; }

    // Whether the desktop tells of changes itself; then nobody needs to ask again and again.
    virtual bool announcesChanges() const { return false; }
    // Called on the GUI thread after a change, when the desktop announces them.
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

protected:
    void announceChange() const
    {
        if (m_onChange)
            m_onChange();
    }

private:
    std::function<void()> m_onChange;
};

// The desktop the program runs on; with none installed nothing is granted or can be asked.
DesktopPermissions &desktopPermissions();
void setDesktopPermissions(DesktopPermissions *permissions); // nullptr: the default

} // namespace qb
