#pragma once

#include "DesktopServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qb {

class UnavailableDesktop;

// The desktop services of the session the program runs in, installed for as long as this lives:
// the X11 back end when Qt runs on X11 and the server answers, otherwise every service
// unavailable with the reason (a Wayland session, no display, another Qt platform).
class PlatformDesktop final
{
public:
    // GUI thread, once the application object exists.
    static std::unique_ptr<PlatformDesktop> install();
    // The X11 back end on the server DISPLAY names, whatever Qt's platform (tests on offscreen).
    static std::unique_ptr<PlatformDesktop> installX11();
    ~PlatformDesktop();
    PlatformDesktop(const PlatformDesktop &) = delete;
    PlatformDesktop &operator=(const PlatformDesktop &) = delete;

    bool isX11() const { return m_x11; }
    const DesktopServices &services() const { return m_services; }

private:
    PlatformDesktop() = default;
    void openX11();
    UnavailableDesktop &unavailable(const QString &reason);
    UnavailableDesktop &unavailable(std::function<QString()> reason);

    bool m_x11 = false;
    DesktopServices m_services;
    std::vector<std::shared_ptr<void>> m_owned;
};

} // namespace qb
