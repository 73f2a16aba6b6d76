#include <atspi/atspi.h>

#include "AtspiElements.h"

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "Loc.h"

#include <QDeadlineTimer>
#include <QQueue>

namespace qb {
namespace {

constexpr int kMaxApplications = 200;
constexpr int kMaxDepth = 40;
constexpr int kMaxFocusWalk = 800;
constexpr int kMaxFocusMatches = 8;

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

QString noAnswerText()
{
    return localized(QStringLiteral("Chương trình không trả lời kịp qua bus trợ năng"));
}

bool isTypingRole(AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_TERMINAL: return true;
    default: return false;
    }
}

// One question with one time budget: each request to the other program gets what is left of it,
// and any request that fails or times out makes the whole answer unknown.
class FocusQuestion final
{
public:
    explicit FocusQuestion(std::chrono::milliseconds budget)
        : m_deadline(budget)
    { }

    bool failed() const { return m_failed; }

    // The program's application element, with a reference; none when it has no tree.
    AtspiAccessible *application(qint64 pid)
    {
        AtspiAccessible *desktop = atspi_get_desktop(0);
        if (!desktop || !next())
            return fail(desktop);
        GError *error = nullptr;
        const int count = qMin(atspi_accessible_get_child_count(desktop, &error), kMaxApplications);
        AtspiAccessible *found = nullptr;
        for (int i = 0; i < count && !found && check(error) && next(); ++i) {
            AtspiAccessible *candidate = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (!candidate || !check(error) || !next()) {
                if (candidate)
                    g_object_unref(candidate);
                continue; // a program that just went away
            }
            if (qint64(atspi_accessible_get_process_id(candidate, &error)) == pid && check(error))
                found = candidate;
            else
                g_object_unref(candidate);
        }
        g_clear_error(&error);
        g_object_unref(desktop);
        return found;
    }

    // The application's active window, with a reference; none when no window of it is active.
    AtspiAccessible *activeWindow(AtspiAccessible *application)
    {
        AtspiAccessible *found = nullptr;
        for (AtspiAccessible *window : children(application)) {
            if (!found && !m_failed && next() && hasState(window, ATSPI_STATE_ACTIVE))
                found = window;
            else
                g_object_unref(window);
        }
        return m_failed ? fail(found) : found;
    }

    // Whether the element is a field that takes typed text.
    bool takesTypedText(AtspiAccessible *accessible)
    {
        GError *error = nullptr;
        const AtspiRole role = next() ? atspi_accessible_get_role(accessible, &error) : ATSPI_ROLE_INVALID;
        return check(error) && isTypingRole(role);
    }

    // The application's focused elements, outermost first, each with a reference. Where it can,
    // the program finds them itself from its live state: the states libatspi keeps follow the
    // program only as fast as its events are read here, and lag behind a focus change.
    QList<AtspiAccessible *> focused(AtspiAccessible *application)
    {
        if (AtspiCollection *collection = atspi_accessible_get_collection_iface(application))
            return matchFocused(collection);
        AtspiAccessible *window = activeWindow(application);
        if (!window)
            return {};
        const QList<AtspiAccessible *> found = walkFocused(window);
        g_object_unref(window);
        return found;
    }

private:
    // Sets the time-out of the next request to what is left; false when nothing is.
    bool next()
    {
        const qint64 left = m_deadline.remainingTime();
        if (left <= 0) {
            m_failed = true;
            return false;
        }
        atspi_set_timeout(int(left), int(left));
        return true;
    }

    bool check(GError *&error)
    {
        if (error) {
            m_failed = true;
            g_clear_error(&error);
        }
        return !m_failed;
    }

    AtspiAccessible *fail(AtspiAccessible *held)
    {
        m_failed = true;
        if (held)
            g_object_unref(held);
        return nullptr;
    }

    bool hasState(AtspiAccessible *accessible, AtspiStateType state)
    {
        AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
        if (!states) {
            m_failed = true;
            return false;
        }
        const bool set = atspi_state_set_contains(states, state);
        g_object_unref(states);
        return set;
    }

    QList<AtspiAccessible *> children(AtspiAccessible *parent)
    {
        QList<AtspiAccessible *> list;
        if (!next())
            return list;
        GError *error = nullptr;
        const int count = qMin(atspi_accessible_get_child_count(parent, &error), 500);
        for (int i = 0; i < count && check(error) && next(); ++i) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(parent, i, &error))
                list << child;
        }
        check(error);
        return list;
    }

    // One request: the program finds its focused elements itself.
    QList<AtspiAccessible *> matchFocused(AtspiCollection *collection)
    {
        QList<AtspiAccessible *> found;
        AtspiStateSet *states = atspi_state_set_new(nullptr);
        atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
        AtspiMatchRule *rule
            = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                                   ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, false);
        GError *error = nullptr;
        GArray *matches = next() ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                                kMaxFocusMatches, true, &error)
                                 : nullptr;
        if (matches) {
            for (guint i = 0; i < matches->len; ++i)
                found << g_array_index(matches, AtspiAccessible *, i);
            g_array_free(matches, true);
        } else {
            m_failed = true;
        }
        check(error);
        g_object_unref(rule);
        g_object_unref(states);
        g_object_unref(collection);
        return found;
    }

    // Without the collection interface: breadth first, down to the first focused element.
    QList<AtspiAccessible *> walkFocused(AtspiAccessible *window)
    {
        QQueue<AtspiAccessible *> queue;
        queue.enqueue(static_cast<AtspiAccessible *>(g_object_ref(window)));
        QList<AtspiAccessible *> found;
        for (int looked = 0; !queue.isEmpty(); ++looked) {
            AtspiAccessible *next = queue.dequeue();
            if (found.isEmpty() && !m_failed && looked < kMaxFocusWalk) {
                if (this->next() && hasState(next, ATSPI_STATE_FOCUSED)) {
                    found << next;
                    continue;
                }
                queue.append(children(next));
            }
            g_object_unref(next);
        }
        return found;
    }

    QDeadlineTimer m_deadline;
    bool m_failed = false;
};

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

DesktopResult<bool> AtspiElements::typingFocused(qint64 pid, std::chrono::milliseconds timeout)
{
    // A key press waits for this answer: the lock is not waited for past the time-out either.
    const QDeadlineTimer deadline(timeout);
    AtspiCall call(timeout, AtspiCall::Wait::atMostTimeout);
    if (!call.locked())
        return DesktopError{noAnswerText()};
    if (!call.connected())
        return DesktopError{atspiUnavailableReason()};
    FocusQuestion question(std::chrono::milliseconds(deadline.remainingTime()));
    AtspiAccessible *application = question.application(pid);
    if (!application)
        return DesktopError{noAnswerText()}; // no tree to ask
    bool typing = false;
    for (AtspiAccessible *element : question.focused(application)) {
        typing = typing || (!question.failed() && question.takesTypedText(element));
        g_object_unref(element);
    }
    g_object_unref(application);
    if (question.failed())
        return DesktopError{noAnswerText()};
    return typing;
}

} // namespace qb
