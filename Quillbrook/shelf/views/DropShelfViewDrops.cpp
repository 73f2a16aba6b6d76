#include "DropShelfView.h"

#include "DropShelfController.h"
#include "ShelfModel.h"

#include <QDragEnterEvent>
#include <QMimeData>

// The shelf as a drop target: drops from anywhere but this shelf go to the controller.

namespace qb {

bool DropShelfView::accepts(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasUrls() || data->hasImage() || data->hasText())
        return true;
    const QStringList formats = data->formats();
    return std::any_of(formats.cbegin(), formats.cend(),
                       [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
}

bool DropShelfView::takesDrag(const QObject *source, const QMimeData *data) const
{
    // A drag begun in this very shelf window (its rows or pile) cannot come back onto it.
    const auto *widget = qobject_cast<const QWidget *>(source);
    return !(widget && widget->window() == window()) && accepts(data);
}

void DropShelfView::dragEnterEvent(QDragEnterEvent *event)
{
    answerDrag(event);
}

void DropShelfView::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void DropShelfView::answerDrag(QDragMoveEvent *event)
{
    const bool ok = takesDrag(event->source(), event->mimeData());
    m_model.setTargeted(ok);
    if (ok)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropShelfView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_model.setTargeted(false);
}

void DropShelfView::dropEvent(QDropEvent *event)
{
    m_model.setTargeted(false);
    if (!takesDrag(event->source(), event->mimeData()) || !m_controller.ingest(*event->mimeData(), &m_model)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace qb
