#pragma once

#include "X11Display.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

namespace qb {

// Reading the properties the window manager, the panel and the programs put on windows. A
// missing window or property reads as empty.
class X11Properties final
{
public:
    explicit X11Properties(X11Display &display)
        : m_display(display)
    { }

    QList<unsigned long> cardinals(XWindow window, const char *property, XAtom type);
    QList<XWindow> windows(XWindow window, const char *property);
    QList<XAtom> atoms(XWindow window, const char *property);
    QByteArray bytes(XWindow window, XAtom property, XAtom type, bool remove = false);
    QString title(XWindow window);
    QString className(XWindow window);
    // The window with its decorations, in root coordinates; none when it is gone.
    std::optional<QRect> frame(XWindow window);
    std::optional<QRect> iconGeometry(XWindow window);
    bool hasType(XWindow window, const char *type);
    bool hasState(XWindow window, const char *state);

private:
    X11Display &m_display;
};

// A client area grown by the decorations _NET_FRAME_EXTENTS names (left, right, top, bottom).
QRect frameWithExtents(const QRect &client, const QList<unsigned long> &extents);

} // namespace qb
