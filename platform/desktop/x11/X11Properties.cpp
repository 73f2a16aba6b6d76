/*
 * Fetches window properties through one Xlib call and turns them into Qt values, from raw numbers
 * and bytes up to titles, frames and type or state checks. Numeric readers go through cardinals()
 * and text readers through bytes(); both rely on read() and on a holder that frees Xlib's buffer.
 * Failures show up as empty results, so callers cannot tell an absent property from an empty one.
 */
#include "X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace qb {
namespace {

// Owns the buffer Xlib allocates and frees it on each way out, also when the format turns out
// wrong. It must not be copied, since both copies would free the same data.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char *data = nullptr;
    ~Property()
    {
        if (data)
            XFree(data);
    }
};

bool read(Display *display, Window window, Atom property, Atom type, Property &out, bool remove = false)
{
    // A window that is gone fails the call; the error itself goes to our handler, which drops it.
    unsigned long after = 0;
    // The length counts 32-bit units, so 1 << 20 asks for at most 4 MiB. With `remove` the server
    // deletes the property in the same request, but only if the type matched and nothing was left
    // unread.
    const int status = XGetWindowProperty(display, window, property, 0, 1 << 20, remove ? True : False, type, &out.type,
                                          &out.format, &out.count, &after, &out.data);
    // A missing property succeeds with type None. One of another type passes this test but brings
    // no items, so it reads as empty further up.
    return status == Success && out.data && out.type != None;
}

} // namespace

QRect frameWithExtents(const QRect &client, const QList<unsigned long> &extents)
{
    if (extents.size() != 4)
        return client;
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. Extents 1, 1, 24, 4 around an 800×600 client at (100, 100) give 802×628 at (99, 76).
    return client.marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
}

QList<unsigned long> X11Properties::cardinals(Window window, const char *property, Atom type)
{
    Property value;
    QList<unsigned long> result;
    if (!read(m_display.get(), window, m_display.atom(property), type, value) || value.format != 32)
        return result;
    // Xlib hands 32-bit items out as longs.
    const auto *items = reinterpret_cast<const unsigned long *>(value.data);
    // Where long has 64 bits, a value with its top bit set arrives sign-extended; the mask brings
    // it back to 32 bits.
    for (unsigned long i = 0; i < value.count; ++i)
        result.append(items[i] & 0xffffffffUL);
    return result;
}

QList<Window> X11Properties::windows(Window window, const char *property)
{
    QList<Window> result;
    for (unsigned long id : cardinals(window, property, XA_WINDOW))
        result.append(Window(id));
    return result;
}

QList<Atom> X11Properties::atoms(Window window, const char *property)
{
    QList<Atom> result;
    for (unsigned long id : cardinals(window, property, XA_ATOM))
        result.append(Atom(id));
    return result;
}

QByteArray X11Properties::bytes(Window window, Atom property, Atom type, bool remove)
{
    // The result is a copy, as `value` frees Xlib's buffer on return.
    Property value;
    if (!read(m_display.get(), window, property, type, value, remove) || value.format != 8)
        return {};
    return QByteArray(reinterpret_cast<const char *>(value.data), int(value.count));
}

QString X11Properties::title(Window window)
{
    const QByteArray name = bytes(window, m_display.atom("_NET_WM_NAME"), m_display.atom("UTF8_STRING"));
    if (!name.isEmpty())
        return QString::fromUtf8(name);
    // Older programs: WM_NAME, Latin-1.
    return QString::fromLatin1(bytes(window, XA_WM_NAME, XA_STRING));
}

QString X11Properties::className(Window window)
{
    // WM_CLASS is "instance\0class\0".
    const QList<QByteArray> parts = bytes(window, XA_WM_CLASS, XA_STRING).split('\0');
    // A complete value splits into three parts, the last one empty, and the class is the second. A
    // missing property gives fewer than two.
    return parts.size() >= 2 ? QString::fromLocal8Bit(parts.at(1)) : QString();
}

std::optional<QRect> X11Properties::frame(Window window)
{
    Display *display = m_display.get();
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the client's own corner (0, 0) is translated to the root instead.
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, m_display.root(), 0, 0, &x, &y, &child))
        return std::nullopt;
    return frameWithExtents(QRect(x, y, attributes.width, attributes.height),
                            cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL));
}

std::optional<QRect> X11Properties::iconGeometry(Window window)
{
    const QList<unsigned long> box = cardinals(window, "_NET_WM_ICON_GEOMETRY", XA_CARDINAL);
    // A box without width or height counts as no icon at all.
    if (box.size() != 4 || box[2] == 0 || box[3] == 0)
        return std::nullopt;
    // Negative positions survive the masking in cardinals(): -10 arrives as 0xfffffff6 and the
    // cast to int makes it -10 again.
    return QRect(int(box[0]), int(box[1]), int(box[2]), int(box[3]));
}

bool X11Properties::hasType(Window window, const char *type)
{
    return atoms(window, "_NET_WM_WINDOW_TYPE").contains(m_display.atom(type));
}

bool X11Properties::hasState(Window window, const char *state)
{
    return atoms(window, "_NET_WM_STATE").contains(m_display.atom(state));
}

} // namespace qb
