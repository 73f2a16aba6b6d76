#include "FileDragSource.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineF>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qb {
namespace {

FileDragView::DragRunner &dragRunner()
{
    static FileDragView::DragRunner runner;
    return runner;
}

// Drags whose drop may still be asked for its data, out of their views' hands. The platform
// deletes each once the receiver is done (or has given up waiting). A drop on a window that
// takes none is never finished, so only the latest few are kept.
constexpr int kKeptDrags = 8;

void keepDrag(QDrag *drag)
{
    static QPointer<QObject> keeper;
    if (!keeper)
        keeper = new QObject(QCoreApplication::instance());
    drag->setParent(keeper);
    QObjectList kept = keeper->children();
    while (kept.size() > kKeptDrags)
        delete kept.takeFirst();
}

Qt::DropActions toDropActions(DragOperations operations)
{
    Qt::DropActions actions;
    if (operations & DragOperation::copy)
        actions |= Qt::CopyAction;
    if (operations & DragOperation::move)
        actions |= Qt::MoveAction;
    if (operations & DragOperation::generic)
        actions |= Qt::LinkAction;
    return actions;
}

} // namespace

bool dragThresholdExceeded(const QPointF &down, const QPointF &now)
{
    return QLineF(down, now).length() > 4.0;
}

int dragIconIndex(int index)
{
    return std::min(index, 4);
}

QList<QRectF> dragItemFrames(const QPointF &pointer, int count)
{
    QList<QRectF> frames;
    for (int i = 0; i < count; ++i) {
        const qreal k = 4.0 * dragIconIndex(i);
        frames.append(QRectF(pointer.x() - 32 + k, pointer.y() - 32 + k, 64, 64));
    }
    return frames;
}

DragOperations dragOperationMask(bool destinationInsideProgram, bool move)
{
    if (destinationInsideProgram || !move)
        return DragOperation::copy;
    return DragOperations(DragOperation::move) | DragOperation::generic;
}

void FileDragView::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

FileDragView::FileDragView(QWidget *parent)
    : QWidget(parent)
    , m_payloadProvider([] { return DragPayload{}; })
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

FileDragView::~FileDragView()
{
    // Deleted while its own drag runs (the drag's loop handled a change that rebuilt the view).
    if (m_running)
        keepDrag(m_running);
}

void FileDragView::mousePressEvent(QMouseEvent *event)
{
    m_down = event->scenePosition();
    m_clickCount = 1;
    event->accept();
}

void FileDragView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_down = event->scenePosition();
    m_clickCount = 2;
    event->accept();
}

void FileDragView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_down || !dragThresholdExceeded(*m_down, event->scenePosition()))
        return;
    m_down.reset();
    startDrag(event->position());
}

void FileDragView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_down)
        return;
    m_down.reset();
    if (m_clickCount >= 2) {
        if (m_onDoubleClick)
            m_onDoubleClick();
    } else if (m_onClick) {
        m_onClick(event->modifiers());
    }
}

void FileDragView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = m_menuProvider ? m_menuProvider() : nullptr;
    if (!menu)
        return;
    menu->popup(event->globalPos());
    event->accept();
}

void FileDragView::startDrag(const QPointF &pointer)
{
    const DragPayload payload = m_payloadProvider ? m_payloadProvider() : DragPayload{};
    if (payload.urls.isEmpty())
        return;
    m_currentPayload = payload;

    // One image holding the stacked icons; at most five icons are fetched.
    const QList<QRectF> frames = dragItemFrames(pointer, int(payload.urls.size()));
    QRectF bounds;
    for (const QRectF &frame : frames)
        bounds |= frame;
    QPixmap image(bounds.size().toSize() * 2);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QFileIconProvider provider;
        QList<QIcon> icons;
        for (int i = 0; i < std::min<int>(5, int(payload.urls.size())); ++i)
            icons.append(provider.icon(QFileInfo(payload.urls[i].toLocalFile())));
        // Later items lie under earlier ones: draw from the last to the first.
        for (int i = int(frames.size()) - 1; i >= 0; --i)
            icons.value(dragIconIndex(i)).paint(&painter, frames[i].translated(-bounds.topLeft()).toRect());
    }

    auto *mime = new QMimeData;
    mime->setUrls(payload.urls);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->setHotSpot((pointer - bounds.topLeft()).toPoint());
    // Qt fixes the offered actions for the whole drag; other programs get the outside mask,
    // and the program's own drop targets take a copy (dragOperationMask with inside = true).
    const Qt::DropActions supported = toDropActions(dragOperationMask(false, payload.move));
    // The source stays this view while the drag runs, so the program's own drop targets know
    // where it began; everything used once it returns is copied first.
    const DragEndAction ended = m_onDragEnded;
    QPointer<FileDragView> self(this);
    m_running = drag;
    const Qt::DropAction result = dragRunner() ? dragRunner()(drag, supported)
                                               : drag->exec(supported, payload.move ? Qt::MoveAction : Qt::CopyAction);
    if (self)
        self->m_running.clear();
    if (drag)
        keepDrag(drag);
    if (ended)
        ended(payload, result);
}

} // namespace qb

#include "moc_FileDragSource.cpp"
