/*
 * Tells the X11 window manager what a floating window is and whether it stays above others, by two
 * routes. Before the window is mapped, its type and state are written straight into its
 * properties. Once it is shown, the window manager looks after the state, so a change is requested
 * by a message to the root window. Both routes look up atoms by name, each lookup waiting for the
 * server's reply.
 */
#include "WindowRoleHints.h"

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <xcb/xcb.h>

namespace qb {
namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create the atom if the name is not yet known.
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t value = reply->atom;
    free(reply);
    return value;
}

const char *typeName(WindowRole role)
{
    return role == WindowRole::utility ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NOTIFICATION";
}

// The states already there (Qt writes its own) with ours added.
QList<xcb_atom_t> statesWith(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                             const QList<xcb_atom_t> &added)
{
    QList<xcb_atom_t> states;
    // The length of 64 counts 32-bit units, so at most 64 states are read.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The value length is in bytes and an atom takes four, so 12 bytes give 3 states. The
        // values lie inside the reply and must be copied before it is freed.
        states = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    // Atoms that could not be looked up are left out, and a state already present is not added
    // twice.
    for (xcb_atom_t state : added)
        if (state != XCB_ATOM_NONE && !states.contains(state))
            states.append(state);
    return states;
}

} // namespace

void writeWindowRoleHints(QWidget *window, WindowRole role)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The window must already be created, because winId() would otherwise create the native window
    // as a side effect.
    if (!x11 || !x11->connection() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t type = atom(connection, typeName(role));
    const xcb_atom_t typeProperty = atom(connection, "_NET_WM_WINDOW_TYPE");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, typeProperty, XCB_ATOM_ATOM, 32, 1, &type);
    QList<xcb_atom_t> added{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                            atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        added.append(atom(connection, "_NET_WM_STATE_ABOVE"));
    const xcb_atom_t stateProperty = atom(connection, "_NET_WM_STATE");
    // The write below replaces the whole property, so the present states are read first or Qt's
    // own would be lost.
    const QList<xcb_atom_t> states = statesWith(connection, id, stateProperty, added);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, stateProperty, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.constData());
    // xcb queues requests; flushing sends them now instead of at some later call.
    xcb_flush(connection);
}

} // namespace qb

namespace qb {

void requestKeepAbove(QWidget *window, bool above)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // The event goes to the root window, so this field is what names the window to change.
    message.window = xcb_window_t(window->winId());
    message.type = atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = above ? 1 : 0; // add : remove
    // data32[2] stays 0 from the initialisation, which means no second state changes with this
    // one.
    message.data.data32[1] = atom(connection, "_NET_WM_STATE_ABOVE");
    message.data.data32[3] = 1; // from a normal program
    // These masks deliver the event to the window manager, which listens for redirected requests
    // on the root window.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace qb
