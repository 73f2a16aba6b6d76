#include "VisualEffectView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace qb {

VisualEffectView::VisualEffectView(const VisualEffect &effect, QWidget *parent)
    : QWidget(parent)
    , m_effect(effect)
{
    // A background only: it holds panes, so it must not be transparent to the mouse (that would
    // hide every child from the pointer). It takes no events itself; they pass to its parent.
}

int VisualEffectView::apply(const VisualEffect &effect)
{
    int written = 0;
    if (m_effect.material != effect.material) {
        m_effect.material = effect.material;
        written |= materialProperty;
    }
    if (m_effect.blendingMode != effect.blendingMode) {
        m_effect.blendingMode = effect.blendingMode;
        written |= blendingProperty;
    }
    if (m_effect.state != effect.state) {
        m_effect.state = effect.state;
        written |= stateProperty;
    }
    if (m_effect.emphasized != effect.emphasized) {
        m_effect.emphasized = effect.emphasized;
        written |= emphasisProperty;
    }
    if (written)
        update();
    return written;
}

void VisualEffectView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = materialFill(m_effect.material);
    if (m_effect.state == MaterialState::inactive)
        fill = fill.lighter(103);
    painter.fillRect(rect(), fill);
}

WindowDragArea::WindowDragArea(QWidget *parent)
    : QWidget(parent)
{ }

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    QWindow *handle = window() ? window()->windowHandle() : nullptr;
    if (handle && event->button() == Qt::LeftButton)
        handle->startSystemMove();
    event->accept();
}

} // namespace qb

#include "moc_VisualEffectView.cpp"
