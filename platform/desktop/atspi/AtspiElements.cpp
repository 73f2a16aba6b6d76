#include <atspi/atspi.h>

#include "AtspiElements.h"

#include "AtspiCall.h"
#include "AtspiElement.h"

namespace qb {
namespace {

constexpr int kMaxApplications = 200;
constexpr int kMaxDepth = 40;

// Calls `visit` with each running application (a borrowed reference) until it says stop.
void forEachApplication(const std::function<bool(AtspiAccessible *)> &visit)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    GError *error = nullptr;
    const int count = qMin(atspi_accessible_get_child_count(desktop, &error), kMaxApplications);
    g_clear_error(&error);
    bool going = true;
    for (int i = 0; i < count && going; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (application) {
            going = visit(application);
            g_object_unref(application);
        }
    }
    g_object_unref(desktop);
}

bool contains(AtspiAccessible *accessible, QPoint point)
{
    AtspiComponent *component = atspi_accessible_get_component_iface(accessible);
    if (!component)
        return false;
    GError *error = nullptr;
    const bool inside = atspi_component_contains(component, point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, &error);
    g_clear_error(&error);
    g_object_unref(component);
    return inside;
}

bool showing(AtspiAccessible *accessible, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    const bool set = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return set;
}

// The deepest element under the point inside `window` (a reference).
AtspiAccessible *deepestAt(AtspiAccessible *window, QPoint point)
{
    AtspiAccessible *current = static_cast<AtspiAccessible *>(g_object_ref(window));
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        AtspiComponent *component = atspi_accessible_get_component_iface(current);
        if (!component)
            break;
        GError *error = nullptr;
        AtspiAccessible *child
            = atspi_component_get_accessible_at_point(component, point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, &error);
        g_clear_error(&error);
        g_object_unref(component);
        if (!child || child == current) {
            if (child)
                g_object_unref(child);
            break;
        }
        g_object_unref(current);
        current = child;
    }
    return current;
}

} // namespace

QString AtspiElements::unavailableReason() const
{
    return atspiUnavailableReason();
}

AXElementRef AtspiElements::application(qint64 pid, std::chrono::milliseconds timeout)
{
    AtspiCall call(timeout);
    if (!call.connected())
        return nullptr;
    AXElementRef found;
    forEachApplication([&](AtspiAccessible *application) {
        GError *error = nullptr;
        if (qint64(atspi_accessible_get_process_id(application, &error)) == pid && !error)
            found = AtspiElement::wrap(application, timeout);
        g_clear_error(&error);
        return !found;
    });
    return found;
}

AXElementRef AtspiElements::applicationNamed(const QString &name, std::chrono::milliseconds timeout)
{
    AtspiCall call(timeout);
    if (!call.connected())
        return nullptr;
    AXElementRef found;
    forEachApplication([&](AtspiAccessible *application) {
        GError *error = nullptr;
        gchar *applicationName = atspi_accessible_get_name(application, &error);
        g_clear_error(&error);
        if (QString::fromUtf8(applicationName).compare(name, Qt::CaseInsensitive) == 0)
            found = AtspiElement::wrap(application, timeout);
        g_free(applicationName);
        return !found;
    });
    return found;
}

AXElementRef AtspiElements::elementAt(QPoint global, std::chrono::milliseconds timeout)
{
    AtspiCall call(timeout);
    if (!call.connected())
        return nullptr;
    // AT-SPI knows no stacking order: the active window wins, else the first showing window.
    AtspiAccessible *best = nullptr;
    bool bestActive = false;
    forEachApplication([&](AtspiAccessible *application) {
        GError *error = nullptr;
        const int count = qMin(atspi_accessible_get_child_count(application, &error), 50);
        g_clear_error(&error);
        for (int i = 0; i < count && !bestActive; ++i) {
            AtspiAccessible *window = atspi_accessible_get_child_at_index(application, i, &error);
            g_clear_error(&error);
            if (!window)
                continue;
            if (showing(window, ATSPI_STATE_SHOWING) && contains(window, global)) {
                const bool active = showing(window, ATSPI_STATE_ACTIVE);
                if (!best || active) {
                    if (best)
                        g_object_unref(best);
                    best = static_cast<AtspiAccessible *>(g_object_ref(window));
                    bestActive = active;
                }
            }
            g_object_unref(window);
        }
        return !bestActive;
    });
    if (!best)
        return nullptr;
    AtspiAccessible *deepest = deepestAt(best, global);
    g_object_unref(best);
    AXElementRef element = AtspiElement::wrap(deepest, timeout);
    g_object_unref(deepest);
    return element;
}

AXElementRef AtspiElements::focusedElement(std::chrono::milliseconds timeout)
{
    AtspiCall call(timeout);
    if (!call.connected())
        return nullptr;
    AXElementRef focused;
    forEachApplication([&](AtspiAccessible *application) {
        const AXElementRef element = AtspiElement::wrap(application, timeout);
        if (auto found = axElement(element, ax::focusedElement))
            focused = *found;
        return !focused;
    });
    return focused;
}

} // namespace qb
