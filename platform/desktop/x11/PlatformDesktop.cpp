#include "PlatformDesktop.h"

#include "UnavailableDesktop.h"
#include "X11ActivationWatcher.h"
#include "X11ClickGate.h"
#include "X11CompositorWatcher.h"
#include "X11DragProbe.h"
#include "X11InputMonitor.h"
#include "X11KeyInterceptor.h"
#include "X11SwitcherTrigger.h"
#include "X11WindowCapture.h"
#include "X11Windows.h"

#include <QGuiApplication>
#include <QtDebug>

namespace qb {
namespace {

// Moves the object into the type-erased list and returns a pointer valid until its entry is
// popped. The shared_ptr is built as T before it converts to void, so the right destructor still
// runs.
template<typename T> T *keep(std::vector<std::shared_ptr<void>> &owned, std::unique_ptr<T> object)
{
    T *raw = object.get();
    owned.push_back(std::shared_ptr<T>(std::move(object)));
    return raw;
}

} // namespace

std::unique_ptr<PlatformDesktop> PlatformDesktop::install()
{
    std::unique_ptr<PlatformDesktop> desktop(new PlatformDesktop);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        desktop->openX11();
    } else {
        const bool wayland = platform.startsWith(QLatin1String("wayland"));
        // Captured by value, because the stored function outlives this call's locals.
        desktop->m_services = desktop->unavailable([wayland, platform] {
            return wayland ? UnavailableDesktop::waylandReason() : UnavailableDesktop::otherPlatformReason(platform);
        }).services();
    }
    installDesktopServices(desktop->m_services);
    return desktop;
}

std::unique_ptr<PlatformDesktop> PlatformDesktop::installX11()
{
    std::unique_ptr<PlatformDesktop> desktop(new PlatformDesktop);
    desktop->openX11();
    installDesktopServices(desktop->m_services);
    return desktop;
}

PlatformDesktop::~PlatformDesktop()
{
    X11Display::setLostHandler({});
    // The installed services point into m_owned, so they are withdrawn before those objects are
    // destroyed. Popping from the back then destroys the newest first, ending with the windows
    // service on X11.
    resetDesktopServices();
    // Threads end before the objects they serve.
    while (!m_owned.empty())
        m_owned.pop_back();
}

UnavailableDesktop &PlatformDesktop::unavailable(const QString &reason)
{
    return unavailable([reason] { return reason; });
}

UnavailableDesktop &PlatformDesktop::unavailable(std::function<QString()> reason)
{
    auto desktop = std::make_shared<UnavailableDesktop>(std::move(reason));
    m_owned.push_back(desktop);
    return *desktop;
}

void PlatformDesktop::openX11()
{
    QString display;
    std::unique_ptr<X11Display> probe = X11Display::open(&display);
    if (!probe) {
        m_services = unavailable([display] { return UnavailableDesktop::noDisplayReason(display); }).services();
        return;
    }
    // Set only once a connection has opened, so isX11() stays false when the server cannot be
    // reached.
    m_x11 = true;
    // The display went away (a logout): the program ends through its event loop, in order.
    X11Display::setLostHandler([name = qgetenv("DISPLAY")] {
        qInfo("The X server %s went away: quitting.", name.constData());
        QCoreApplication::quit();
    });
    // The native interface is null when Qt runs on another platform, as installX11 allows; then
    // there is no Qt connection to watch.
    if (auto *qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); qt && qt->display())
        X11Display::watchQtDisplay(qt->display());
    // The connection that proved the server reachable is reused here as the first of the two this
    // service takes. One object serves as both window list and dock.
    auto windows = keep(m_owned, std::make_unique<X11Windows>(std::move(probe), X11Display::open()));
    m_services.windows = windows;
    m_services.dock = windows;
    // Shared by the open calls below; each failure branch reads it right after the call that
    // failed.
    QString reason;
    if (auto capture = X11WindowCapture::open(X11Display::open(), &reason))
        m_services.capture = keep(m_owned, std::move(capture));
    else
        m_services.capture = &unavailable(reason);
    if (auto input = X11InputMonitor::open(X11Display::open(), &reason))
        m_services.input = keep(m_owned, std::move(input));
    else
        m_services.input = &unavailable(reason).input();
    if (auto drag = X11DragProbe::open(X11Display::open(), &reason))
        m_services.drag = keep(m_owned, std::move(drag));
    else
        m_services.drag = &unavailable(reason);
    m_services.keys = keep(m_owned, std::make_unique<X11KeyInterceptor>(X11Display::open()));
    m_services.switcher = keep(m_owned, std::make_unique<X11SwitcherTrigger>(X11Display::open()));
    m_services.clicks = keep(m_owned, std::make_unique<X11ClickGate>(X11Display::open()));
    m_services.activation = keep(m_owned, std::make_unique<X11ActivationWatcher>(X11Display::open()));
    if (auto compositor = X11CompositorWatcher::open(X11Display::open(), &reason))
        m_services.compositor = keep(m_owned, std::move(compositor));
}

} // namespace qb
