#pragma once

#include "WindowRoleHints.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <functional>

class QWidget;

namespace qb {

// Looks after one floating window (a frameless top-level with a translucent background):
// - tells the window manager its role before every showing, so it stays off taskbars, pagers and
//   Alt+Tab;
// - follows the compositing manager: with one, the window draws as designed, see-through and with
//   soft shadows; without one (see-through pixels would show black), it gets an opaque base under
//   what it draws and a mask cut to its shape, so no shadow halo or black corner shows;
// - steps back from the top while a window opened from it is open, so that window is not hidden
//   under it.
class FloatingWindow final : public QObject
{
    Q_OBJECT
public:
    // The outline of what the window draws, in its own coordinates, for a window of `size`.
    using Shape = std::function<QPainterPath(QSize size)>;

    // Owned by `window`. The shape defaults to the whole window.
    FloatingWindow(QWidget *window, WindowRole role);

    // The helper of the window `widget` belongs to; none for a window without one.
    static FloatingWindow *of(const QWidget *widget);

    // A rounded rectangle `margin` inside the window's edges (the margin holds the shadow).
    static Shape roundedRect(int margin, qreal radius);

    void setShape(Shape shape);
    // Over a compositor the window is whole unless given a shape for that case too (the soft
    // edges and shadows it draws must lie inside).
    void setTranslucentShape(Shape shape);
    // Asks the shape again (it depends on something other than the size).
    void shapeChanged();
    // The colour under what the window draws when there is no compositor.
    void setBase(QColor base);
    bool isTranslucent() const { return m_translucent; }

    // Keeps `opened` (a window, or a program's process, opened from a panel) above the panels:
    // every shown floating window leaves the always-on-top layer until `opened` is hidden (a
    // window) or gone. Call before showing it.
    static void stepBackWhileOpen(QObject *opened);
    // Whether the window manager is asked to keep this window above others now.
    bool isOnTop() const { return m_onTop; }

signals:
    void translucencyChanged(bool translucent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(bool compositing);
    void applyMask();
    void paintBase();
    void stepBackFor(QObject *opened);
    void release(QObject *opened);
    void setOnTop(bool onTop);

    QWidget *m_window;
    WindowRole m_role;
    Shape m_shape;
    Shape m_translucentShape;
    QColor m_base;
    bool m_translucent;
    QList<QObject *> m_openers; // what keeps the window stepped back
    bool m_onTop;
};

} // namespace qb
