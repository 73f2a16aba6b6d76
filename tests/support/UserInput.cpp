#include "UserInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace qb::test {

namespace {

QString describe(const QObject *object)
{
    if (!object)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(object->objectName());
    if (auto *button = qobject_cast<const QAbstractButton *>(object); button && !button->text().isEmpty())
        text += QStringLiteral(" (%1)").arg(button->text());
    return text;
}

bool fail(const QString &what)
{
    qWarning("%s", qPrintable(what));
    return false;
}

// Where a user's pointer lands to reach `at` of `widget`: the window and the point in it.
struct Target {
    QWidget *top = nullptr;
    QWindow *window = nullptr;
    QPoint point;
};

std::optional<Target> refuse(const QString &why)
{
    fail(why);
    return std::nullopt;
}

// Where a user aims at a widget: the middle of what takes the click. A check box or radio button
// takes it on its mark and label only, not on the blank rest of its width.
QPoint aimAt(QWidget *widget)
{
    const bool check = qobject_cast<QCheckBox *>(widget);
    if (check || qobject_cast<QRadioButton *>(widget)) {
        auto *button = static_cast<QAbstractButton *>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect area = widget->style()->subElementRect(
            check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, widget);
        if (area.isValid())
            return area.center();
    }
    return widget->rect().center();
}

std::optional<Target> reach(QWidget *widget, QPoint at)
{
    if (!widget)
        return refuse(QStringLiteral("no widget to reach"));
    // The user acts on what the screen shows: layouts still pending are done first.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (at.isNull())
        at = aimAt(widget);
    const QString name = describe(widget);
    if (!widget->isVisible())
        return refuse(name + QStringLiteral(" is not shown"));
    if (!widget->isEnabled())
        return refuse(name + QStringLiteral(" is disabled"));
    if (!widget->rect().contains(at))
        return refuse(name + QStringLiteral(": the point lies outside it"));
    if (!widget->visibleRegion().contains(at))
        return refuse(name + QStringLiteral(" is out of view there (scrolled away or clipped)"));
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window || !window->isVisible())
        return refuse(name + QStringLiteral(": its window is not shown"));
    const QPoint point = widget->mapTo(top, at);
    if (!top->rect().contains(point))
        return refuse(name + QStringLiteral(" lies outside its window"));
    QWidget *hit = top->childAt(point);
    if (!hit)
        hit = top;
    if (hit != widget && !widget->isAncestorOf(hit))
        return refuse(name + QStringLiteral(" is not under the pointer: the window has ") + describe(hit)
                      + QStringLiteral(" there"));
    return Target{top, window, point};
}

// The window the pointer is in. A platform tells a window when the pointer enters and leaves it;
// the window needs that to send enter and leave events to its widgets as the pointer moves.
QPointer<QWindow> &pointerWindow()
{
    static QPointer<QWindow> window;
    return window;
}

// Moves the pointer to `point` of `window`, entering it first when it was elsewhere.
void movePointer(QWindow *window, QPoint point)
{
    QPointer<QWindow> &current = pointerWindow();
    if (current != window) {
        if (current) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(current, &leave);
        }
        current = window;
        const QPointF local(point);
        QEnterEvent enter(local, local, window->mapToGlobal(local));
        QCoreApplication::sendEvent(window, &enter);
    }
    QTest::mouseMove(window, point);
}

// Lets a drag that the press and moves start be finished by hand: keeps every QDrag alive (the
// offscreen platform's drag ends at once and the QDrag is deleted on the next turn) and takes the
// release that ends a drag away from the widgets, as a platform's drag does.
class DragWatch final : public QObject
{
public:
    DragWatch() { qApp->installEventFilter(this); }
    ~DragWatch() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QDrag> &drag : std::as_const(m_kept))
            delete drag.data();
    }
    QDrag *started(QWidget *top)
    {
        for (const QPointer<QDrag> &drag : std::as_const(m_kept))
            if (drag)
                return drag;
        const QList<QDrag *> live = top->findChildren<QDrag *>();
        return live.isEmpty() ? nullptr : live.last();
    }
    void swallowRelease(bool on) { m_swallowRelease = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::DeferredDelete) {
            if (auto *drag = qobject_cast<QDrag *>(watched)) {
                m_kept.append(drag);
                return true;
            }
        }
        return m_swallowRelease && event->type() == QEvent::MouseButtonRelease && watched->isWindowType();
    }

private:
    QList<QPointer<QDrag>> m_kept;
    bool m_swallowRelease = false;
};

Qt::DropAction proposedAction(Qt::DropActions supported, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier) && (supported & Qt::LinkAction))
        return Qt::LinkAction;
    if ((modifiers & Qt::ControlModifier) && (supported & Qt::CopyAction))
        return Qt::CopyAction;
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        if (supported & action)
            return action;
    return Qt::IgnoreAction;
}

// The drop side of a drag over `target`'s window, as the platform delivers it.
bool playDrop(QMimeData *data, Qt::DropActions supported, const Target &target, Qt::KeyboardModifiers modifiers)
{
    if (!data)
        return fail(QStringLiteral("the drag carries no data"));
    const Qt::DropAction action = proposedAction(supported, modifiers);
    const QPointF at(target.point);
    QDragEnterEvent enter(target.point, supported, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target.window, &enter);
    if (!enter.isAccepted())
        return fail(describe(target.top->childAt(target.point)) + QStringLiteral(" refuses the drag"));
    // As the platform does, a move starts with the answer the enter got; a widget that does not
    // look at moves keeps it.
    QDragMoveEvent move(target.point, supported, data, Qt::LeftButton, modifiers);
    move.setDropAction(enter.dropAction());
    move.accept();
    QCoreApplication::sendEvent(target.window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target.window, &leave);
        return fail(describe(target.top->childAt(target.point)) + QStringLiteral(" takes no drop there"));
    }
    QDropEvent drop(at, supported, data, Qt::LeftButton, modifiers);
    drop.setDropAction(action);
    QCoreApplication::sendEvent(target.window, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted() || fail(QStringLiteral("the drop was not accepted"));
}

} // namespace

bool showWindow(QWidget *window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window) || fail(describe(window) + QStringLiteral(" was not exposed"));
}

namespace {

// A control scrolled away is scrolled to first, as a user does before clicking it.
std::optional<Target> reachInView(QWidget *widget, QPoint at)
{
    if (widget && widget->isVisible() && widget->visibleRegion().isEmpty()) {
        for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea *>(p)) {
                if (!scrollTo(widget))
                    return std::nullopt;
                break;
            }
        }
    }
    return reach(widget, at);
}

} // namespace

namespace {

// The pointer has arrived: the widget must still be under it. Something that moves when the
// pointer reaches it (a hover that grows a panel) makes the user's click land elsewhere.
bool stillUnder(QWidget *widget, const Target &t)
{
    QWidget *hit = t.top->childAt(t.point);
    if (!hit)
        hit = t.top;
    return hit == widget || widget->isAncestorOf(hit)
        || fail(describe(widget) + QStringLiteral(" moved away from under the pointer; now there is ") + describe(hit));
}

} // namespace

bool click(QWidget *widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    const std::optional<Target> t = reachInView(widget, at);
    if (!t)
        return false;
    movePointer(t->window, t->point);
    if (!stillUnder(widget, *t))
        return false;
    QTest::mouseClick(t->window, Qt::LeftButton, modifiers, t->point);
    return true;
}

bool doubleClick(QWidget *widget, QPoint at)
{
    const std::optional<Target> t = reachInView(widget, at);
    if (!t)
        return false;
    movePointer(t->window, t->point);
    if (!stillUnder(widget, *t))
        return false;
    QTest::mouseDClick(t->window, Qt::LeftButton, {}, t->point);
    return true;
}

bool hover(QWidget *widget, QPoint at)
{
    const std::optional<Target> t = reachInView(widget, at);
    if (!t)
        return false;
    movePointer(t->window, t->point);
    return true;
}

bool rightClick(QWidget *widget, QPoint at)
{
    const std::optional<Target> t = reachInView(widget, at);
    if (!t)
        return false;
    movePointer(t->window, t->point);
    if (!stillUnder(widget, *t))
        return false;
    QTest::mouseClick(t->window, Qt::RightButton, {}, t->point);
    return true;
}

bool scroll(QWidget *widget, int steps, QPoint at, Qt::Orientation orientation)
{
    const std::optional<Target> t = reach(widget, at);
    if (!t)
        return false;
    movePointer(t->window, t->point);
    const QPoint delta = orientation == Qt::Vertical ? QPoint(0, 120) : QPoint(120, 0);
    const QPointF global = t->window->mapToGlobal(QPointF(t->point));
    for (int i = 0; i < std::abs(steps); ++i) {
        QWheelEvent wheel(QPointF(t->point), global, {}, steps > 0 ? delta : -delta, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(t->window, &wheel);
    }
    QCoreApplication::processEvents();
    return true;
}

bool scrollTo(QWidget *widget)
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *p = widget ? widget->parentWidget() : nullptr; p && !area; p = p->parentWidget())
        if (auto *candidate = qobject_cast<QAbstractScrollArea *>(p);
            candidate && candidate->viewport()->isAncestorOf(widget))
            area = candidate;
    if (!area)
        return fail(describe(widget) + QStringLiteral(" is in no scroll area"));
    QScrollBar *bar = area->verticalScrollBar();
    for (int turns = 0; turns < 500; ++turns) {
        const QRect shown = area->viewport()->rect();
        const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        int step = 0;
        if (place.top() < shown.top())
            step = 1;
        else if (place.bottom() > shown.bottom() && place.height() <= shown.height())
            step = -1;
        if (step == 0)
            return true;
        const int before = bar->value();
        if (!scroll(bar, step))
            return false;
        if (bar->value() == before)
            return fail(describe(widget) + QStringLiteral(" cannot be scrolled into view"));
    }
    return fail(describe(widget) + QStringLiteral(" is still out of view"));
}

bool drag(QWidget *from, QPoint fromAt, QWidget *to, QPoint toAt, Qt::KeyboardModifiers modifiers)
{
    const std::optional<Target> source = reach(from, fromAt);
    if (!source)
        return false;
    // The target is checked before anything moves: a drag to an unreachable place is no drag.
    const std::optional<Target> target = reach(to, toAt);
    if (!target)
        return false;
    DragWatch watch;
    movePointer(source->window, source->point);
    QTest::mousePress(source->window, Qt::LeftButton, modifiers, source->point);
    const QPoint start = source->top->mapToGlobal(source->point);
    const QPoint end = target->top->mapToGlobal(target->point);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint global = start + (end - start) * i / steps;
        // The pointer is in the source's window until a drag starts; a drag follows it anywhere.
        QTest::mouseMove(source->window, source->top->mapFromGlobal(global));
        if (QDrag *started = watch.started(source->top)) {
            const bool dropped = playDrop(started->mimeData(), started->supportedActions(), *target, modifiers);
            watch.swallowRelease(true);
            QTest::mouseRelease(source->window, Qt::LeftButton, modifiers, source->top->mapFromGlobal(end));
            return dropped;
        }
    }
    if (target->window != source->window)
        return fail(QStringLiteral("no drag started, and the pointer cannot carry a press to another window"));
    QTest::mouseRelease(target->window, Qt::LeftButton, modifiers, target->point);
    return true;
}

bool dropFiles(QWidget *target, const QList<QUrl> &files, QPoint at)
{
    const std::optional<Target> t = reach(target, at);
    if (!t)
        return false;
    QMimeData data;
    data.setUrls(files);
    return playDrop(&data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, *t, {});
}

bool chooseMenuItem(const QString &item, const std::function<bool()> &open)
{
    bool opened = false;
    bool chosen = false;
    QTimer poll;
    poll.setInterval(10);
    const QDeadlineTimer deadline(10000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->windowHandle() || !menu->windowHandle()->isExposed()) {
            if (deadline.hasExpired())
                poll.stop();
            return;
        }
        poll.stop();
        opened = true;
        QAction *wanted = nullptr;
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && QString(action->text()).remove(QLatin1Char('&')) == item)
                wanted = action;
        if (!wanted || !wanted->isEnabled() || !wanted->isVisible()) {
            fail(QStringLiteral("the menu has no usable item \"%1\"").arg(item));
            menu->close();
            return;
        }
        const QPoint point = menu->actionGeometry(wanted).center();
        if (menu->actionAt(point) != wanted) {
            fail(QStringLiteral("the menu item \"%1\" is not under the pointer").arg(item));
            menu->close();
            return;
        }
        movePointer(menu->windowHandle(), point);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, point);
        chosen = true;
    });
    poll.start();
    const bool acted = open();
    // A menu that does not block (shown with popup()) is chosen from on a later turn.
    while (poll.isActive() && !deadline.hasExpired())
        QTest::qWait(10);
    if (!acted)
        return false;
    if (!opened)
        return fail(QStringLiteral("no menu opened"));
    return chosen;
}

bool chooseComboItem(QComboBox *box, const QString &item)
{
    const int row = box ? box->findText(item) : -1;
    if (row < 0)
        return fail(QStringLiteral("the list has no entry \"%1\"").arg(item));
    if (!click(box))
        return false;
    QAbstractItemView *list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible() && list->window()->windowHandle()->isExposed(); }))
        return fail(QStringLiteral("the list did not open"));
    const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(index); // the open list shows the current entry; a user scrolls it to the others
    return click(list->viewport(), list->visualRect(index).center());
}

} // namespace qb::test
