/*
 * Keeps one table of service pointers, from which each accessor dereferences its slot without a
 * null check. That holds because the table starts out filled with the unavailable services and
 * installing replaces a null by the matching one of these. The table owns nothing that is
 * installed.
 */
#include "DesktopServices.h"

#include "UnavailableDesktop.h"

namespace qb {
namespace {

UnavailableDesktop &nothingInstalled()
{
    static UnavailableDesktop none(std::function<QString()>(&UnavailableDesktop::noBackEndReason));
    return none;
}

// Filled on first use, so accessors work before anything was installed.
DesktopServices &installed()
{
    static DesktopServices services = nothingInstalled().services();
    return services;
}

// A null service selects the fallback, not what the slot held before: installing a struct with
// only `windows` set makes the other nine services unavailable.
template<typename T> void take(T *&slot, T *service, T *fallback)
{
    slot = service ? service : fallback;
}

} // namespace

// Each member needs its own line here; one left out would keep its old pointer after a new
// install.
void installDesktopServices(const DesktopServices &services)
{
    const DesktopServices none = nothingInstalled().services();
    DesktopServices &current = installed();
    take(current.windows, services.windows, none.windows);
    take(current.capture, services.capture, none.capture);
    take(current.dock, services.dock, none.dock);
    take(current.input, services.input, none.input);
    take(current.drag, services.drag, none.drag);
    take(current.keys, services.keys, none.keys);
    take(current.switcher, services.switcher, none.switcher);
    take(current.clicks, services.clicks, none.clicks);
    take(current.activation, services.activation, none.activation);
    take(current.compositor, services.compositor, none.compositor);
}

// Run this before destroying installed services, as the slots would otherwise dangle.
void resetDesktopServices()
{
    installed() = nothingInstalled().services();
}

WindowList &windowList()
{
    return *installed().windows;
}
WindowCapture &windowCapture()
{
    return *installed().capture;
}
DockPanel &dockPanel()
{
    return *installed().dock;
}
InputMonitor &inputMonitor()
{
    return *installed().input;
}
DragProbe &dragProbe()
{
    return *installed().drag;
}
KeyInterceptor &keyInterceptor()
{
    return *installed().keys;
}
SwitcherTrigger &switcherTrigger()
{
    return *installed().switcher;
}
ClickGate &clickGate()
{
    return *installed().clicks;
}
ActivationWatcher &activationWatcher()
{
    return *installed().activation;
}

} // namespace qb

namespace qb {

CompositorWatcher &compositorWatcher()
{
    return *installed().compositor;
}

} // namespace qb

// These interfaces of the services have no source of their own: their meta-objects are built here.
#include "moc_ActivationWatcher.cpp"
#include "moc_CompositorWatcher.cpp"
#include "moc_InputMonitor.cpp"
#include "moc_SwitcherTrigger.cpp"
