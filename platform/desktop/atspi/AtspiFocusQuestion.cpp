#include <atspi/atspi.h>

#include "AtspiFocusQuestion.h"

#include "AtspiProcessIds.h"

#include <dbus/dbus.h>

#include <deque>

namespace qb {
namespace {

constexpr int kMaxApplications = 200;
constexpr int kMaxChildren = 500;
constexpr int kMaxFocusWalk = 800;
constexpr int kMaxFocusMatches = 8;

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

// Views whose rows and cells a file manager builds for each of its items; the menus, whose
// items stay hidden until opened.
bool isManyRowsRole(AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_MENU: return true;
    default: return false;
    }
}

// One item of a program's accessible cache: "(so)(so)(so)iiassusau", the element, its
// application and parent, its index and child count, interfaces, name, role, description and
// states. Says whether the item is focused, and with what role.
bool readCacheItem(DBusMessageIter *item, AtspiRole &role)
{
    DBusMessageIter field;
    dbus_message_iter_recurse(item, &field);
    for (int skipped = 0; skipped < 7; ++skipped) // up to the name
        dbus_message_iter_next(&field);
    dbus_uint32_t roleNumber = 0;
    dbus_message_iter_get_basic(&field, &roleNumber);
    role = AtspiRole(roleNumber);
    dbus_message_iter_next(&field); // the description
    dbus_message_iter_next(&field);
    DBusMessageIter states;
    dbus_message_iter_recurse(&field, &states);
    dbus_uint32_t low = 0;
    if (dbus_message_iter_get_arg_type(&states) == DBUS_TYPE_UINT32)
        dbus_message_iter_get_basic(&states, &low);
    return (low & (1u << ATSPI_STATE_FOCUSED)) != 0;
}

} // namespace

AtspiFocusQuestion::AtspiFocusQuestion(std::chrono::milliseconds budget)
    : m_deadline(budget)
{ }

bool AtspiFocusQuestion::ask(const std::function<bool(GError *&)> &request)
{
    const qint64 left = m_deadline.remainingTime();
    if (m_failed || left <= 0)
        return fail();
    AtspiCall call(std::chrono::milliseconds(left), AtspiCall::Wait::atMostTimeout);
    if (!call.connected()) {
        m_unreachable = call.locked();
        return fail();
    }
    GError *error = nullptr;
    const bool answered = request(error);
    if (error) {
        g_clear_error(&error);
        return fail();
    }
    return answered || fail();
}

bool AtspiFocusQuestion::fail()
{
    m_failed = true;
    return false;
}

std::optional<bool> AtspiFocusQuestion::hasState(AtspiAccessible *accessible, int state)
{
    bool set = false;
    const bool answered = ask([&](GError *&) {
        AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
        if (!states)
            return false;
        set = atspi_state_set_contains(states, AtspiStateType(state));
        g_object_unref(states);
        return true;
    });
    return answered ? std::optional<bool>(set) : std::nullopt;
}

AtspiRef AtspiFocusQuestion::application(qint64 pid)
{
    AtspiRef desktop;
    int count = 0;
    ask([&](GError *&error) {
        desktop.reset(atspiDesktop());
        count = desktop ? qMin(atspi_accessible_get_child_count(desktop.get(), &error), kMaxApplications) : 0;
        return desktop != nullptr;
    });
    for (int i = 0; i < count && !m_failed; ++i) {
        AtspiRef candidate;
        qint64 candidatePid = -1;
        ask([&](GError *&error) {
            candidate.reset(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
            return true; // none: a program that just went away
        });
        if (candidate && ask([&](GError *&error) {
                candidatePid = atspiProcessId(candidate.get(), &error);
                return true;
            })
            && candidatePid == pid)
            return candidate;
    }
    return nullptr;
}

std::vector<AtspiRef> AtspiFocusQuestion::children(AtspiAccessible *parent)
{
    std::vector<AtspiRef> list;
    int count = 0;
    ask([&](GError *&error) {
        count = qMin(atspi_accessible_get_child_count(parent, &error), kMaxChildren);
        return true;
    });
    for (int i = 0; i < count && !m_failed; ++i) {
        ask([&](GError *&error) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(parent, i, &error))
                list.emplace_back(child);
            return true;
        });
    }
    return list;
}

AtspiRef AtspiFocusQuestion::activeWindow(AtspiAccessible *application)
{
    for (AtspiRef &window : children(application))
        if (hasState(window.get(), ATSPI_STATE_ACTIVE).value_or(false))
            return std::move(window);
    return nullptr;
}

bool AtspiFocusQuestion::takesTypedText(AtspiAccessible *accessible)
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    ask([&](GError *&error) {
        role = atspi_accessible_get_role(accessible, &error);
        return true;
    });
    return !m_failed && isTypingRole(role);
}

bool AtspiFocusQuestion::typingFocused(AtspiAccessible *application)
{
    // The program's cache tells its elements' live states in one request, and lists no rows or
    // cells of the views that hold many (tables, trees, lists, icon views): the question costs
    // the program as little on a folder of 20,000 items as on one of 20. A match over the whole
    // program (the collection interface) has it build an element for every row, seconds of its
    // time on a large folder and far past a key's budget.
    if (const std::optional<bool> typing = typingFocusedFromCache(application))
        return *typing;
    if (m_failed)
        return false;
    // Without a cache: a walk of the active window that passes such views by.
    const AtspiRef window = activeWindow(application);
    bool typing = false;
    if (window) {
        for (const AtspiRef &element : walkFocused(window.get(), Views::passed))
            typing = typing || takesTypedText(element.get());
    }
    return typing;
}

bool AtspiFocusQuestion::hasCollection(AtspiAccessible *application)
{
    bool has = false;
    ask([&](GError *&) {
        AtspiCollection *collection = atspi_accessible_get_collection_iface(application);
        has = collection != nullptr;
        if (collection)
            g_object_unref(collection);
        return true;
    });
    return has;
}

// None when the program keeps no such cache (or its items have another shape): then the walk.
std::optional<bool> AtspiFocusQuestion::typingFocusedFromCache(AtspiAccessible *application)
{
    std::optional<bool> typing;
    ask([&](GError *&) {
        const AtspiApplication *program = ATSPI_OBJECT(application)->app;
        if (!program || !program->bus || !program->bus_name)
            return true;
        DBusMessage *call = dbus_message_new_method_call(program->bus_name, "/org/a11y/atspi/cache",
                                                         "org.a11y.atspi.Cache", "GetItems");
        if (!call)
            return true;
        DBusError error;
        dbus_error_init(&error);
        const int left = int(qMax<qint64>(1, m_deadline.remainingTime()));
        DBusMessage *reply = dbus_connection_send_with_reply_and_block(program->bus, call, left, &error);
        dbus_message_unref(call);
        const bool timedOut = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY)
            || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT);
        dbus_error_free(&error);
        if (!reply)
            return !timedOut;
        if (dbus_message_has_signature(reply, "a((so)(so)(so)iiassusau)")) {
            bool found = false;
            bool listed = false;
            DBusMessageIter items, item;
            dbus_message_iter_init(reply, &items);
            dbus_message_iter_recurse(&items, &item);
            for (; dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&item)) {
                AtspiRole role = ATSPI_ROLE_INVALID;
                if (readCacheItem(&item, role))
                    found = found || isTypingRole(role);
                listed = true;
            }
            // An empty cache is one the program does not keep (Qt answers so).
            if (listed)
                typing = found;
        }
        dbus_message_unref(reply);
        return true;
    });
    return m_failed ? std::nullopt : typing;
}

std::vector<AtspiRef> AtspiFocusQuestion::focused(AtspiAccessible *application)
{
    const bool collection = hasCollection(application);
    return m_failed ? std::vector<AtspiRef>() : focusedElements(application, collection);
}

std::vector<AtspiRef> AtspiFocusQuestion::focusedElements(AtspiAccessible *application, bool collection)
{
    if (m_failed)
        return {};
    if (collection)
        return matchFocused(application);
    const AtspiRef window = activeWindow(application);
    return window ? walkFocused(window.get(), Views::entered) : std::vector<AtspiRef>();
}

// One request: the program finds its focused elements itself.
std::vector<AtspiRef> AtspiFocusQuestion::matchFocused(AtspiAccessible *application)
{
    std::vector<AtspiRef> found;
    ask([&](GError *&error) {
        AtspiCollection *collection = atspi_accessible_get_collection_iface(application);
        AtspiStateSet *states = atspi_state_set_new(nullptr);
        atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
        AtspiMatchRule *rule
            = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                                   ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, false);
        GArray *matches = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                       kMaxFocusMatches, true, &error);
        for (guint i = 0; matches && i < matches->len; ++i)
            found.emplace_back(g_array_index(matches, AtspiAccessible *, i));
        if (matches)
            g_array_free(matches, true);
        g_object_unref(rule);
        g_object_unref(states);
        g_object_unref(collection);
        return matches != nullptr;
    });
    return found;
}

// Without the collection interface: breadth first, down to the first focused element; into the
// views of many rows only when asked.
std::vector<AtspiRef> AtspiFocusQuestion::walkFocused(AtspiAccessible *window, Views views)
{
    std::deque<AtspiRef> queue;
    ask([&](GError *&) {
        queue.emplace_back(static_cast<AtspiAccessible *>(g_object_ref(window)));
        return true;
    });
    for (int looked = 0; !queue.empty() && looked < kMaxFocusWalk && !m_failed; ++looked) {
        AtspiRef next = std::move(queue.front());
        queue.pop_front();
        if (hasState(next.get(), ATSPI_STATE_FOCUSED).value_or(false)) {
            std::vector<AtspiRef> found;
            found.push_back(std::move(next));
            return found;
        }
        if (views == Views::passed && holdsManyRows(next.get()))
            continue;
        for (AtspiRef &child : children(next.get()))
            queue.push_back(std::move(child));
    }
    return {};
}

bool AtspiFocusQuestion::holdsManyRows(AtspiAccessible *accessible)
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    ask([&](GError *&error) {
        role = atspi_accessible_get_role(accessible, &error);
        return true;
    });
    return isManyRowsRole(role);
}

} // namespace qb
