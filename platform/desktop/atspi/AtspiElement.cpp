/*
 * Presents one node of another program's accessibility tree as an element with AX-style
 * attributes, actions, text and identity. An attribute request splits two ways: those that visit
 * several nodes go to walk, which leaves the locking to its helpers, and the rest go to read under
 * a single lock. The element owns one reference to its node until its destructor runs; nodes
 * reached from it are wrapped through make, which adopts their references and passes the time-out
 * on. What cannot be answered comes back as nullopt, false or -1, except children and windows,
 * which then give an empty list.
 */
#include <atspi/atspi.h>

#include "AtspiElement.h"

#include "AtspiCall.h"
#include "AtspiFocusQuestion.h"
#include "AtspiProcessIds.h"

#include <QHash>

namespace qb {
namespace {

// Bounds the number of requests a single children query can cost: of a table with 20,000 rows only
// the first 500 are fetched.
constexpr int kMaxChildren = 500;
// Ends the climb in windowOf even when a program reports parents that form a loop.
constexpr int kMaxAncestors = 40;

// Takes ownership of a string returned by libatspi. A null pointer, as a failed request leaves,
// becomes an empty QString, and g_free accepts it too, so callers may check their GError
// afterwards.
QString take(gchar *text)
{
    const QString value = QString::fromUtf8(text);
    g_free(text);
    return value;
}

// Several AT-SPI roles fold into one AX role, so the mapping cannot be reversed: a toggle button
// and a check box both read as AXCheckBox. A role missing from the table becomes AXGroup.
QString axRole(AtspiRole role)
{
    static const QHash<int, QString> roles{
        {ATSPI_ROLE_APPLICATION, QStringLiteral("AXApplication")},
        {ATSPI_ROLE_FRAME, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_WINDOW, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_DIALOG, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_FILE_CHOOSER, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_ALERT, QStringLiteral("AXWindow")},
        {ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("AXButton")},
        {ATSPI_ROLE_TOGGLE_BUTTON, QStringLiteral("AXCheckBox")},
        {ATSPI_ROLE_CHECK_BOX, QStringLiteral("AXCheckBox")},
        {ATSPI_ROLE_RADIO_BUTTON, QStringLiteral("AXRadioButton")},
        {ATSPI_ROLE_PAGE_TAB, QStringLiteral("AXRadioButton")},
        {ATSPI_ROLE_PAGE_TAB_LIST, QStringLiteral("AXTabGroup")},
        {ATSPI_ROLE_TEXT, QStringLiteral("AXTextField")},
        {ATSPI_ROLE_ENTRY, QStringLiteral("AXTextField")},
        {ATSPI_ROLE_PASSWORD_TEXT, QStringLiteral("AXTextField")},
        {ATSPI_ROLE_COMBO_BOX, QStringLiteral("AXComboBox")},
        {ATSPI_ROLE_TABLE, QStringLiteral("AXTable")},
        {ATSPI_ROLE_TREE_TABLE, QStringLiteral("AXOutline")},
        {ATSPI_ROLE_TREE, QStringLiteral("AXOutline")},
        {ATSPI_ROLE_LIST, QStringLiteral("AXList")},
        {ATSPI_ROLE_LIST_BOX, QStringLiteral("AXList")},
        {ATSPI_ROLE_MENU, QStringLiteral("AXMenu")},
        {ATSPI_ROLE_MENU_BAR, QStringLiteral("AXMenuBar")},
        {ATSPI_ROLE_MENU_ITEM, QStringLiteral("AXMenuItem")},
        {ATSPI_ROLE_LABEL, QStringLiteral("AXStaticText")},
        {ATSPI_ROLE_STATIC, QStringLiteral("AXStaticText")},
        {ATSPI_ROLE_SCROLL_PANE, QStringLiteral("AXScrollArea")},
        {ATSPI_ROLE_TOOL_BAR, QStringLiteral("AXToolbar")},
    };
    return roles.value(int(role), QStringLiteral("AXGroup"));
}

// These are the same five roles that axRole maps to AXWindow; change both together, or windowOf
// will disagree with the role an element reports.
bool isWindowRole(AtspiRole role)
{
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG
        || role == ATSPI_ROLE_FILE_CHOOSER || role == ATSPI_ROLE_ALERT;
}

// Tells "state not set" (false) from "no state set to look in" (nullopt). Takes no lock itself:
// the caller must hold one, as copyAttributeValue does around read.
std::optional<bool> hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return std::nullopt;
    const bool contained = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return contained;
}

// One request at a time, each under the lock of its own.
QList<AtspiAccessible *> childrenOf(AtspiAccessible *accessible, std::chrono::milliseconds timeout)
{
    // A failed count is -1, which qMin keeps and the loop below then skips, so failure gives an
    // empty list.
    int count = 0;
    {
        AtspiCall call(timeout);
        if (!call.connected())
            return {};
        GError *error = nullptr;
        count = qMin(atspi_accessible_get_child_count(accessible, &error), kMaxChildren);
        g_clear_error(&error);
    }
    QList<AtspiAccessible *> children;
    for (int i = 0; i < count; ++i) {
        AtspiCall call(timeout);
        GError *error = nullptr;
        // A child that vanished since the count is skipped, so list positions may differ from the
        // program's own child indexes. Each reference in the list belongs to the caller.
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(accessible, i, &error))
            children << child;
        g_clear_error(&error);
    }
    return children;
}

// The top-level window holding `accessible` (a child of its application), one level per request.
AtspiRef windowOf(AtspiAccessible *accessible, std::chrono::milliseconds timeout)
{
    // Takes an extra reference, because the climb drops each level as it moves up while the caller
    // keeps its own.
    AtspiRef current(static_cast<AtspiAccessible *>(g_object_ref(accessible)));
    for (int i = 0; i < kMaxAncestors && current; ++i) {
        AtspiCall call(timeout);
        GError *error = nullptr;
        AtspiRef parent(atspi_accessible_get_parent(current.get(), &error));
        g_clear_error(&error);
        const bool topLevel = parent && atspi_accessible_get_role(parent.get(), nullptr) == ATSPI_ROLE_APPLICATION;
        // The role of the current node is asked only once its parent proves to be the application,
        // which saves a request on the lower levels. For a button in a panel in a frame, the third
        // pass finds the application above the frame and returns the frame.
        if (topLevel && isWindowRole(atspi_accessible_get_role(current.get(), nullptr)))
            return current;
        // A null parent ends the loop. The old node is dropped here while the lock of this pass is
        // still held.
        current = std::move(parent);
    }
    return nullptr;
}

// Names are compared exactly, case included, which is why both spellings are listed. Their order
// here sets no preference: performAction follows the order of the element's own actions.
QStringList actionNames(AXAction action)
{
    switch (action) {
    case AXAction::press: return {QStringLiteral("click"), QStringLiteral("press"), QStringLiteral("Press")};
    case AXAction::showLocation: return {QStringLiteral("show_location")};
    case AXAction::activate:
        return {QStringLiteral("activate"), QStringLiteral("Activate"), QStringLiteral("SetFocus")};
    case AXAction::focus: return {}; // asked of the element's component
    }
    return {};
}

} // namespace

// The caller keeps its reference, and the new element gets a second one. AtspiElements calls this
// while already holding an AtspiCall, so the lock has to allow nesting on one thread.
AXElementRef AtspiElement::wrap(AtspiAccessible *accessible, std::chrono::milliseconds timeout)
{
    if (!accessible)
        return nullptr;
    AtspiCall call(timeout);
    return std::make_shared<AtspiElement>(static_cast<AtspiAccessible *>(g_object_ref(accessible)), timeout);
}

// Adopts the reference without adding one. The pointer must not be null, since the destructor
// releases it unchecked; wrap and make test for that first.
AtspiElement::AtspiElement(AtspiAccessible *accessible, std::chrono::milliseconds timeout)
    : m_accessible(accessible)
    , m_timeout(timeout)
{ }

AtspiElement::~AtspiElement()
{
    AtspiCall call(m_timeout); // the last reference leaves libatspi's cache, which the lock guards
    g_object_unref(m_accessible);
}

// For nodes libatspi has just handed over with a reference; using wrap on those would leak one.
// The new element copies the present time-out, and a later setTimeout here does not reach it.
AXElementRef AtspiElement::make(AtspiAccessible *accessible) const
{
    return accessible ? std::make_shared<AtspiElement>(accessible, m_timeout) : nullptr;
}

std::optional<AXAttributeValue> AtspiElement::copyAttributeValue(const QString &attribute) const
{
    // These walk the tree and take the lock for each request themselves.
    if (attribute == ax::children || attribute == ax::windows || attribute == ax::window
        || attribute == ax::focusedWindow || attribute == ax::focusedElement)
        return walk(attribute);
    // Held for the whole of read, whose branches may send several requests in a row.
    AtspiCall call(m_timeout);
    if (!call.connected())
        return std::nullopt;
    return read(attribute);
}

std::optional<AXAttributeValue> AtspiElement::walk(const QString &attribute) const
{
    if (attribute == ax::children || attribute == ax::windows) {
        QList<AXElementRef> children;
        for (AtspiAccessible *child : childrenOf(m_accessible, m_timeout))
            children << make(child);
        return children;
    }
    if (attribute == ax::window) {
        AtspiRef window = windowOf(m_accessible, m_timeout);
        // release() gives the reference to the new element; with get() it would be dropped twice.
        return window ? std::optional<AXAttributeValue>(make(window.release())) : std::nullopt;
    }
    // The focus within one time-out, as a key press's question asks it.
    AtspiFocusQuestion question(m_timeout);
    if (attribute == ax::focusedWindow) {
        // The active window is sought among this node's direct children, so the attribute has
        // meaning on an application element.
        AtspiRef window = question.activeWindow(m_accessible);
        return window ? std::optional<AXAttributeValue>(make(window.release())) : std::nullopt;
    }
    std::vector<AtspiRef> focused = question.focused(m_accessible);
    // After a failure even a partly filled result is discarded, and the empty test keeps back()
    // valid.
    if (question.failed() || focused.empty())
        return std::nullopt;
    return make(focused.back().release()); // the innermost
}

std::optional<AXAttributeValue> AtspiElement::read(const QString &attribute) const
{
    GError *error = nullptr;
    // Tests and resets in one step: GLib wants the error pointer null before it is passed to
    // another call.
    auto failed = [&] {
        const bool bad = error != nullptr;
        g_clear_error(&error);
        return bad;
    };
    AtspiAccessible *a = m_accessible;
    if (attribute == ax::role || attribute == ax::subrole) {
        const AtspiRole role = atspi_accessible_get_role(a, &error);
        if (failed())
            return std::nullopt;
        if (attribute == ax::role)
            return axRole(role);
        // A file chooser thus has role AXWindow and subrole AXDialog, while a plain
        // ATSPI_ROLE_WINDOW has the role but no subrole.
        if (role == ATSPI_ROLE_FRAME)
            return QStringLiteral("AXStandardWindow");
        if (role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_FILE_CHOOSER || role == ATSPI_ROLE_ALERT)
            return QStringLiteral("AXDialog");
        return std::nullopt;
    }
    if (attribute == ax::roleName) {
        const QString name = take(atspi_accessible_get_role_name(a, &error));
        return failed() ? std::nullopt : std::optional<AXAttributeValue>(name);
    }
    if (attribute == ax::title || attribute == ax::description || attribute == ax::identifier) {
        gchar *text = attribute == ax::title ? atspi_accessible_get_name(a, &error)
            : attribute == ax::description   ? atspi_accessible_get_description(a, &error)
                                             : atspi_accessible_get_accessible_id(a, &error);
        const QString value = take(text);
        // An empty title or description is a valid answer, but an empty identifier identifies
        // nothing and counts as absent.
        if (failed() || (attribute == ax::identifier && value.isEmpty()))
            return std::nullopt;
        return value;
    }
    if (attribute == ax::value) {
        // Text is tried before the number, so an element offering both interfaces answers with its
        // text.
        if (AtspiText *text = atspi_accessible_get_text_iface(a)) {
            QString value = take(atspi_text_get_text(text, 0, -1, &error));
            // GTK 4 answers nothing for "up to the end": it is asked up to its length.
            if (value.isEmpty() && !error) {
                const gint length = atspi_text_get_character_count(text, &error);
                // An empty text has length 0 and skips the second read. An error from either added
                // request is caught by failed() below.
                if (length > 0 && !error)
                    value = take(atspi_text_get_text(text, 0, length, &error));
            }
            g_object_unref(text);
            return failed() ? std::nullopt : std::optional<AXAttributeValue>(value);
        }
        if (AtspiValue *number = atspi_accessible_get_value_iface(a)) {
            const double value = atspi_value_get_current_value(number, &error);
            g_object_unref(number);
            return failed() ? std::nullopt : std::optional<AXAttributeValue>(value);
        }
        return std::nullopt;
    }
    if (attribute == ax::parent) {
        AtspiAccessible *parent = atspi_accessible_get_parent(a, &error);
        // Called only to clear the error; the null test on the next line decides the result.
        failed();
        return parent ? std::optional<AXAttributeValue>(make(parent)) : std::nullopt;
    }
    if (attribute == ax::position || attribute == ax::size || attribute == ax::frame) {
        AtspiComponent *component = atspi_accessible_get_component_iface(a);
        if (!component)
            return std::nullopt;
        AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        std::optional<AXAttributeValue> value;
        // With a null rect failed() is never reached, so the error is cleared once more below. The
        // numbers are copied out before the rect is freed.
        if (rect && !failed()) {
            const QRectF extents(rect->x, rect->y, rect->width, rect->height);
            value = attribute == ax::position ? AXAttributeValue(extents.topLeft())
                : attribute == ax::size       ? AXAttributeValue(extents.size())
                                              : AXAttributeValue(extents);
        }
        g_clear_error(&error);
        g_free(rect);
        return value;
    }
    static const QHash<QString, AtspiStateType> states{
        {ax::focused, ATSPI_STATE_FOCUSED}, {ax::selected, ATSPI_STATE_SELECTED},
        {ax::checked, ATSPI_STATE_CHECKED}, {ax::enabled, ATSPI_STATE_ENABLED},
        {ax::showing, ATSPI_STATE_SHOWING}, {ax::isDefault, ATSPI_STATE_IS_DEFAULT},
    };
    if (const auto state = states.constFind(attribute); state != states.cend()) {
        const std::optional<bool> set = hasState(a, *state);
        // A state that is not set is returned as false, a real answer; nullopt means it could not
        // be read.
        return set ? std::optional<AXAttributeValue>(*set) : std::nullopt;
    }
    return std::nullopt;
}

bool AtspiElement::performAction(AXAction action) const
{
    AtspiCall call(m_timeout);
    if (!call.connected())
        return false;
    GError *error = nullptr;
    // Focus goes through the component interface and returns here, so its empty list of action
    // names is never searched.
    if (action == AXAction::focus) {
        AtspiComponent *component = atspi_accessible_get_component_iface(m_accessible);
        const bool done = component && atspi_component_grab_focus(component, &error);
        g_clear_error(&error);
        if (component)
            g_object_unref(component);
        return done;
    }
    AtspiAction *actions = atspi_accessible_get_action_iface(m_accessible);
    const QStringList wanted = actionNames(action);
    // Both a missing action interface (0) and a failed count (-1) leave the loop without a pass.
    const int count = actions ? atspi_action_get_n_actions(actions, &error) : 0;
    g_clear_error(&error);
    bool done = false;
    // Stops at the first success. If a matching action is refused, later ones are still tried:
    // with "click" refused at index 0, "press" at index 1 gets its turn.
    for (int i = 0; i < count && !done; ++i) {
        if (wanted.contains(take(atspi_action_get_action_name(actions, i, &error))))
            done = atspi_action_do_action(actions, i, &error);
        g_clear_error(&error);
    }
    if (actions)
        g_object_unref(actions);
    // GTK 3's notebook tabs have no action: a tab is pressed by selecting it in its tab list.
    if (!done && action == AXAction::press && atspi_accessible_get_role(m_accessible, nullptr) == ATSPI_ROLE_PAGE_TAB) {
        const AtspiRef parent(atspi_accessible_get_parent(m_accessible, &error));
        g_clear_error(&error);
        // The selection interface counts the parent's children, so the tab's index there is what
        // it needs: the third tab gives 2. A failed request gives -1 and selects nothing.
        const int index = atspi_accessible_get_index_in_parent(m_accessible, &error);
        g_clear_error(&error);
        AtspiSelection *selection = parent && index >= 0 ? atspi_accessible_get_selection_iface(parent.get()) : nullptr;
        if (selection) {
            done = atspi_selection_select_child(selection, index, &error);
            g_clear_error(&error);
            g_object_unref(selection);
        }
    }
    return done;
}

// Replaces the whole contents rather than inserting at the caret. False covers no connection, no
// editable text interface and a refusal by the program.
bool AtspiElement::setText(const QString &text) const
{
    AtspiCall call(m_timeout);
    AtspiEditableText *editable = call.connected() ? atspi_accessible_get_editable_text_iface(m_accessible) : nullptr;
    if (!editable)
        return false;
    GError *error = nullptr;
    // The temporary UTF-8 array lives until the end of this statement, so its pointer stays valid
    // during the call.
    const bool done = atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), &error);
    g_clear_error(&error);
    g_object_unref(editable);
    return done;
}

bool AtspiElement::isEqual(const AXElement &other) const
{
    // An element of another kind gives null here and compares unequal.
    const auto *element = dynamic_cast<const AtspiElement *>(&other);
    if (!element)
        return false;
    if (element->m_accessible == m_accessible)
        return true;
    // One object of one program: the same bus name and object path.
    const AtspiObject *a = &m_accessible->parent;
    const AtspiObject *b = &element->m_accessible->parent;
    // The path alone is not enough, as two programs may use the same one on different bus names.
    // Without an app on either side only the pointer test above can make them equal. These are
    // fields held locally, so no request is sent.
    return a->app && b->app && qstrcmp(a->path, b->path) == 0 && qstrcmp(a->app->bus_name, b->app->bus_name) == 0;
}

qint64 AtspiElement::processId() const
{
    AtspiCall call(m_timeout);
    if (!call.connected())
        return -1;
    GError *error = nullptr;
    const qint64 pid = atspiProcessId(m_accessible, &error);
    // Noted before the error is cleared, since clearing resets the pointer and the failure would
    // then look like a valid id.
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return failed ? -1 : pid;
}

} // namespace qb
