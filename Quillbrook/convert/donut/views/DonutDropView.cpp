/*
 * Answers drags over the ring and hands a drop on. While the pointer moves, its offset from the
 * centre goes to the model, whose answer decides whether a drop is offered there. On a drop the
 * position is resolved to a target once more, and the matching callback runs later from the event
 * loop.
 */
#include "DonutDropView.h"

#include "DonutModel.h"
#include "DonutView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QVBoxLayout>

namespace qb {

Qt::DropAction donutDropAction(Qt::DropActions allowed)
{
    if (allowed & Qt::CopyAction)
        return Qt::CopyAction;
    if (allowed & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::CopyAction;
}

DonutDropView::DonutDropView(DonutModel &model, DonutDropActions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_actions(std::move(actions))
    , m_ring(new DonutView(model, this))
{
    setFixedSize(DonutGeometry::kPanelSize, DonutGeometry::kPanelSize);
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ring);
}

QPointF DonutDropView::offsetOf(QPointF position) const
{
    // In a 400 by 400 widget, position (300, 100) gives (100, 100): right of and above the centre.
    return {position.x() - width() / 2.0, height() / 2.0 - position.y()};
}

void DonutDropView::track(QDropEvent *event)
{
    // The guarded pointer turns null when the model is destroyed, so a drag that outlives it is
    // refused.
    if (!m_model || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    if (m_model->hover(offsetOf(event->position()))) {
        event->setDropAction(donutDropAction(event->possibleActions()));
        event->accept();
    } else {
        event->ignore();
    }
}

void DonutDropView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering must be accepted for moves to follow, even over the hole in the middle.
    if (!m_model || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    track(event);
    event->accept();
}

void DonutDropView::dragMoveEvent(QDragMoveEvent *event)
{
    track(event);
}

void DonutDropView::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_model)
        m_model->clearHover();
}

void DonutDropView::dropEvent(QDropEvent *event)
{
    if (!m_model) {
        event->ignore();
        return;
    }
    // Taken from the drop's own position rather than from the last hover, which may be older.
    const std::optional<DonutHit> hit = m_model->hitTest(offsetOf(event->position()));
    QList<QUrl> urls;
    // A drop of web links alone leaves the list empty and is ignored, although hovering accepted
    // it.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            urls.append(url);
    }
    if (!hit || urls.isEmpty()) {
        event->ignore();
        return;
    }
    // Resolved now and captured by value, so a model that changes before the queued call cannot
    // change the target. With this view as its context, the call is dropped if the view is
    // destroyed first.
    const DonutDrop drop = m_model->dropFor(*hit);
    event->setDropAction(donutDropAction(event->possibleActions()));
    event->accept();
    // Handed on after the drop event: the ring hides and the panel may go with it.
    QMetaObject::invokeMethod(
        this,
        [this, drop, urls] {
            if (drop.kind == DonutDrop::Kind::compress && m_actions.compress)
                m_actions.compress(drop.format, urls);
            else if (drop.kind == DonutDrop::Kind::convert && m_actions.drop)
                m_actions.drop(drop.index, urls);
        },
        Qt::QueuedConnection);
}

} // namespace qb

#include "moc_DonutDropView.cpp"
