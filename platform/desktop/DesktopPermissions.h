#pragma once

#include <QString>

namespace qb {

enum class DesktopAutomationAnswer { granted, denied, notDetermined, targetNotRunning, unknown };

// What the desktop grants this program. Linux desktops have no such grants yet; the program
// starts with the simulated desktop, which grants what it is told to.
class DesktopPermissions
{
public:
    virtual ~DesktopPermissions() = default;
    virtual bool accessibilityTrusted() const = 0;
    virtual bool screenCaptureAllowed() const = 0;
    virtual bool fullDiskAccess() const = 0;
    // May block; never called on the GUI thread. `prompt` asks the user when not yet asked.
    virtual DesktopAutomationAnswer fileManagerAutomation(bool prompt) = 0;
    // Opens the desktop's settings for one privacy area ("accessibility", "screenRecording",
    // "automation", "fullDiskAccess"); false when the desktop has none.
    virtual bool openPrivacySettings(const QString &area) = 0;
};

// The desktop the program runs on (the simulated one until a real back end exists).
DesktopPermissions &desktopPermissions();
void setDesktopPermissions(DesktopPermissions *permissions); // nullptr: the default

} // namespace qb
