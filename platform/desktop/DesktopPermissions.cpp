/*
 * Hands out the installed permissions object, or a fallback that refuses everything. The installed
 * object is not owned here, and passing nullptr brings the fallback back.
 */
#include "DesktopPermissions.h"

namespace qb {
namespace {

// Nothing granted, no settings to open: features that need the desktop stay idle.
class NoDesktop final : public DesktopPermissions
{
public:
    bool accessibilityTrusted() const override { return false; }
    bool screenCaptureAllowed() const override { return false; }
    bool fullDiskAccess() const override { return false; }
    DesktopAutomationAnswer fileManagerAutomation(bool) override { return DesktopAutomationAnswer::targetNotRunning; }
    bool openPrivacySettings(const QString &) override { return false; }
    bool hasPrivacySettings(const QString &) const override { return false; }
    // Overrides the base's true, so no request button is offered; request() itself would end in
    // openPrivacySettings and return false.
    bool canRequest(const QString &) const override { return false; }
};

// Returns a reference to the pointer, so the setter assigns through it.
DesktopPermissions *&current()
{
    static DesktopPermissions *installed = nullptr;
    return installed;
}

} // namespace

DesktopPermissions &desktopPermissions()
{
    static NoDesktop none;
    return current() ? *current() : none;
}

void setDesktopPermissions(DesktopPermissions *permissions)
{
    current() = permissions;
}

} // namespace qb
