#pragma once

namespace qb {

class ActivationWatcher;
class ClickGate;
class CompositorWatcher;
class DockPanel;
class DragProbe;
class InputMonitor;
class KeyInterceptor;
class SwitcherTrigger;
class WindowCapture;
class WindowList;

// The services through which features read and drive other programs' windows and input. Each
// header names its accessor (windowList(), dockPanel(), …); until something is installed every
// service answers "unavailable" with the reason.
struct DesktopServices {
    WindowList *windows = nullptr;
    WindowCapture *capture = nullptr;
    DockPanel *dock = nullptr;
    InputMonitor *input = nullptr;
    DragProbe *drag = nullptr;
    KeyInterceptor *keys = nullptr;
    SwitcherTrigger *switcher = nullptr;
    ClickGate *clicks = nullptr;
    ActivationWatcher *activation = nullptr;
    CompositorWatcher *compositor = nullptr;
};

// GUI thread, before the features start; the caller keeps the services alive while installed. A
// null member leaves that service unavailable.
void installDesktopServices(const DesktopServices &services);
// Back to nothing installed.
void resetDesktopServices();

} // namespace qb
