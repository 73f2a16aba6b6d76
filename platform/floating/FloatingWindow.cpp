/*
 * Fits a floating window to the presence or absence of a compositor and lowers it while something
 * opened from it is showing. It works as an event filter on its window: showing and resizing
 * recompute the mask, and painting without a compositor first lays down the opaque base. The same
 * filter watches opened objects, and the list of them decides when the window may return to the
 * top.
 */
#include "FloatingWindow.h"

#include "CompositorWatcher.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace qb {

FloatingWindow::FloatingWindow(QWidget *window, WindowRole role)
    : QObject(window)
    , m_window(window)
    , m_role(role)
    , m_shape([](QSize size) {
        QPainterPath whole;
        whole.addRect(QRectF(QPointF(), size));
        return whole;
    })
    , m_base(window->palette().color(QPalette::Window))
    , m_translucent(compositorWatcher().isCompositing())
    , m_onTop(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
{
    m_base.setAlpha(255);
    window->installEventFilter(this);
    connect(&compositorWatcher(), &CompositorWatcher::compositingChanged, this, &FloatingWindow::follow);
    applyMask();
}

FloatingWindow *FloatingWindow::of(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    // The helper is a direct child of its window, so a deeper search could return the helper of a
    // nested window.
    return window ? window->findChild<FloatingWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

FloatingWindow::Shape FloatingWindow::roundedRect(int margin, qreal radius)
{
    return [margin, radius](QSize size) {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(), size).adjusted(margin, margin, -margin, -margin), radius, radius);
        return path;
    };
}

void FloatingWindow::setShape(Shape shape)
{
    m_shape = std::move(shape);
    shapeChanged();
}

void FloatingWindow::setTranslucentShape(Shape shape)
{
    m_translucentShape = std::move(shape);
    shapeChanged();
}

void FloatingWindow::shapeChanged()
{
    applyMask();
    m_window->update();
}

void FloatingWindow::setBase(QColor base)
{
    base.setAlpha(255);
    m_base = base;
    m_window->update();
}

void FloatingWindow::follow(bool compositing)
{
    if (m_translucent == compositing)
        return;
    m_translucent = compositing;
    // applyMask picks its shape by m_translucent, so the flag is set first; the signal comes last,
    // when listeners already see the new state.
    applyMask();
    m_window->update();
    emit translucencyChanged(compositing);
}

// The mask is the shape drawn without smoothing, so the opaque base fills it to its edge.
void FloatingWindow::applyMask()
{
    const Shape &shape = m_translucent ? m_translucentShape : m_shape;
    // No shape means no mask. This is the default over a compositor, where m_translucentShape
    // starts empty.
    if (!shape) {
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
        return;
    }
    const QSize size = m_window->size();
    // A window without an area cannot give a bitmap; the next resize or showing brings the mask.
    if (size.isEmpty())
        return;
    QBitmap bits(size);
    bits.fill(Qt::color0);
    {
        // The block ends the painter before the bitmap is read into a region.
        QPainter painter(&bits);
        painter.fillPath(shape(size), Qt::color1);
    }
    const QRegion region(bits);
    // Shows and resizes both lead here, so an unchanged mask is not set again.
    if (m_window->mask() != region)
        m_window->setMask(region);
}

void FloatingWindow::paintBase()
{
    QPainter painter(m_window);
    painter.setClipRegion(m_window->mask());
    painter.fillRect(m_window->rect(), m_base);
}

void FloatingWindow::stepBackWhileOpen(QObject *opened)
{
    if (!opened)
        return;
    // Only visible windows step back. An opened window that is itself floating is not yet shown at
    // this point, so it does not step back for itself.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (FloatingWindow *floating = of(window); floating && window->isVisible())
            floating->stepBackFor(opened);
}

void FloatingWindow::stepBackFor(QObject *opened)
{
    // One entry per object, so a single hide or destruction is enough to release it.
    if (m_openers.contains(opened))
        return;
    m_openers.append(opened);
    opened->installEventFilter(this);
    // A process never gets a Hide event, so its destruction is what releases it.
    connect(opened, &QObject::destroyed, this, [this, opened] { release(opened); });
    setOnTop(false);
}

void FloatingWindow::release(QObject *opened)
{
    if (!m_openers.removeOne(opened))
        return;
    opened->removeEventFilter(this);
    disconnect(opened, &QObject::destroyed, this, nullptr);
    // With two windows open, closing one leaves the other in the list and the window stays
    // lowered.
    if (m_openers.isEmpty())
        setOnTop(true);
}

void FloatingWindow::setOnTop(bool onTop)
{
    // A window without the stay-on-top flag never asks to be raised, even when its last opened
    // object goes.
    const bool wanted = onTop && m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (m_onTop == wanted)
        return;
    m_onTop = wanted;
    requestKeepAbove(m_window, wanted);
}

bool FloatingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && m_openers.contains(watched)) {
        release(watched);
    } else if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // Qt maps the window after this event: the role is read at the mapping.
            writeWindowRoleHints(m_window, m_role);
            applyMask();
            break;
        case QEvent::Resize: applyMask(); break;
        case QEvent::Paint:
            // The filter runs before the window's own paint handler and lets the event pass on, so
            // the base ends up beneath the drawing.
            if (!m_translucent)
                paintBase();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb

#include "moc_FloatingWindow.cpp"
