#include <atspi/atspi.h>

#include "AtspiElements.h"

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "AtspiFocusQuestion.h"
#include "AtspiProcessIds.h"
#include "Loc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qb {
namespace {

constexpr int kMaxApplications = 200;
constexpr int kMaxWindows = 50;
constexpr int kMaxDepth = 40;

// Calls `visit` with each running application until it says stop. The lock is taken for each
// application in turn, not around the whole list: `visit` takes it for its own requests.
void forEachApplication(std::chrono::milliseconds timeout, const std::function<bool(AtspiAccessible *)> &visit)
{
    AtspiRef desktop;
    int count = 0;
    {
        AtspiCall call(timeout);
        if (!call.connected())
            return;
        desktop.reset(atspiDesktop());
        GError *error = nullptr;
        count = desktop ? qMin(atspi_accessible_get_child_count(desktop.get(), &error), kMaxApplications) : 0;
        g_clear_error(&error);
    }
    for (int i = 0; i < count; ++i) {
        AtspiRef application;
        {
            AtspiCall call(timeout);
            GError *error = nullptr;
            application.reset(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
            g_clear_error(&error);
        }
        if (application && !visit(application.get()))
            return;
    }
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

// The deepest element under the point inside `window`, one request per level.
AtspiRef deepestAt(AtspiAccessible *window, QPoint point, std::chrono::milliseconds timeout)
{
    AtspiRef current(static_cast<AtspiAccessible *>(g_object_ref(window)));
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        AtspiCall call(timeout);
        AtspiComponent *component = atspi_accessible_get_component_iface(current.get());
        if (!component)
            break;
        GError *error = nullptr;
        AtspiRef child(
            atspi_component_get_accessible_at_point(component, point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, &error));
        g_clear_error(&error);
        g_object_unref(component);
        if (!child || child.get() == current.get())
            break;
        current = std::move(child);
    }
    return current;
}

QString noAnswerText()
{
    return localized(QStringLiteral("Chương trình không trả lời kịp qua bus trợ năng"));
}

} // namespace

QString AtspiElements::unavailableReason() const
{
    return atspiUnavailableReason();
}

AXElementRef AtspiElements::application(qint64 pid, std::chrono::milliseconds timeout)
{
    AXElementRef found;
    forEachApplication(timeout, [&](AtspiAccessible *application) {
        AtspiCall call(timeout);
        GError *error = nullptr;
        if (atspiProcessId(application, &error) == pid && !error)
            found = AtspiElement::wrap(application, timeout);
        g_clear_error(&error);
        return !found;
    });
    return found;
}

AXElementRef AtspiElements::applicationNamed(const QString &name, std::chrono::milliseconds timeout, bool *unanswered)
{
    AXElementRef found;
    const qint64 self = QCoreApplication::applicationPid();
    forEachApplication(timeout, [&](AtspiAccessible *application) {
        AtspiCall call(timeout);
        GError *error = nullptr;
        // This program is never the one looked for, and asking its own tree wakes its own threads
        // to answer; its process is known without a question once asked.
        if (atspiProcessId(application, &error) == self && !error)
            return true;
        g_clear_error(&error);
        QElapsedTimer asked;
        asked.start();
        gchar *applicationName = atspi_accessible_get_name(application, &error);
        // libatspi answers a name question that timed out with an empty name and no error.
        const bool tookTheTimeout = asked.elapsed() >= timeout.count() * 9 / 10;
        if (unanswered && (error || ((!applicationName || !*applicationName) && tookTheTimeout)))
            *unanswered = true;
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
    // AT-SPI knows no stacking order: the active window wins, else the first showing window.
    AtspiRef best;
    bool bestActive = false;
    forEachApplication(timeout, [&](AtspiAccessible *application) {
        int count = 0;
        {
            AtspiCall call(timeout);
            GError *error = nullptr;
            count = qMin(atspi_accessible_get_child_count(application, &error), kMaxWindows);
            g_clear_error(&error);
        }
        for (int i = 0; i < count && !bestActive; ++i) {
            AtspiCall call(timeout); // the few requests about one window
            GError *error = nullptr;
            AtspiRef window(atspi_accessible_get_child_at_index(application, i, &error));
            g_clear_error(&error);
            if (!window || !showing(window.get(), ATSPI_STATE_SHOWING) || !contains(window.get(), global))
                continue;
            const bool active = showing(window.get(), ATSPI_STATE_ACTIVE);
            if (!best || active) {
                best = std::move(window);
                bestActive = active;
            }
        }
        return !bestActive;
    });
    if (!best)
        return nullptr;
    const AtspiRef deepest = deepestAt(best.get(), global, timeout);
    return AtspiElement::wrap(deepest.get(), timeout);
}

AXElementRef AtspiElements::focusedElementOf(qint64 pid, std::chrono::milliseconds timeout)
{
    AtspiFocusQuestion question(timeout);
    const AtspiRef application = question.application(pid);
    if (!application)
        return nullptr;
    std::vector<AtspiRef> focused = question.focused(application.get());
    if (question.failed() || focused.empty())
        return nullptr;
    return AtspiElement::wrap(focused.back().get(), timeout); // the innermost
}

DesktopResult<bool> AtspiElements::typingFocused(qint64 pid, std::chrono::milliseconds timeout)
{
    // A key press waits for this answer: no request waits for the lock past the time-out either.
    AtspiFocusQuestion question(timeout);
    const AtspiRef application = question.application(pid);
    const bool typing = application && question.typingFocused(application.get());
    if (question.unreachable())
        return DesktopError{atspiUnavailableReason()};
    if (question.failed() || !application)
        return DesktopError{noAnswerText()}; // no tree to ask, or no answer in time
    return typing;
}

} // namespace qb
