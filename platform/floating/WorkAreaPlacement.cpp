#include "WorkAreaPlacement.h"

#include "ScreenFit.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace qb {
namespace {

// What window managers commonly put around a window, until the real frame is known.
const QMargins kGuessedFrame(4, 30, 4, 4);

QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace

QRect WorkAreaPlacement::frameFor(QSize wanted, QSize minimum, const QMargins &margins, const QRect &area)
{
    const QSize client = wanted.boundedTo(area.marginsRemoved(margins).size()).expandedTo(minimum);
    QRect frame(QPoint(), client.grownBy(margins));
    frame.moveCenter(area.center());
    // One larger than the area even at its minimum size keeps its title bar on the screen.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    return frame;
}

void WorkAreaPlacement::place(QWidget *window, QSize wanted)
{
    new WorkAreaPlacement(window, wanted, ScreenFit::availableAreaAt(QCursor::pos()));
}

WorkAreaPlacement::WorkAreaPlacement(QWidget *window, QSize wanted, QRect area)
    : QObject(window)
    , m_window(window)
    , m_wanted(wanted)
    , m_area(area)
{
    fit(kGuessedFrame);
    window->installEventFilter(this);
}

void WorkAreaPlacement::fit(const QMargins &margins)
{
    const QRect frame = frameFor(m_wanted, m_window->minimumSize(), margins, m_area);
    // A window's position is that of its frame; its size that of its client area.
    m_window->resize(frame.size().shrunkBy(margins));
    m_window->move(frame.topLeft());
}

// The real frame shows as the first move or resize after which the frame differs from the
// client area; the window is fitted to it once, then left to the user.
bool WorkAreaPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && m_window->isVisible()) {
        const QMargins margins = frameMargins(m_window);
        if (!margins.isNull()) {
            m_window->removeEventFilter(this);
            if (!m_area.contains(m_window->frameGeometry()))
                fit(margins);
            deleteLater();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb

#include "moc_WorkAreaPlacement.cpp"
