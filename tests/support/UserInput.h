#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <Qt>

#include <functional>

class QComboBox;
class QWidget;

namespace qb::test {

// The pointer of a user. Every action aims at a widget but goes to the widget's top-level window,
// at the widget's place in it, as the platform would deliver it; the window then finds the
// receiver itself. Before acting, the window's childAt at that place must be the widget or one of
// its children: a control that is hidden, covered, disabled, outside its window or transparent to
// the mouse cannot be reached. Each action returns false, with a warning that says what is in the
// way, when the user could not do it; use them as QVERIFY(click(button)).
//
// A widget scrolled out of view in a scroll area is first scrolled to with the wheel, as a user
// does. `at` is a point in the widget's own coordinates; a default point means where a user aims:
// the centre, or for a check box or radio button the centre of its mark and label.

// Shows `window` as a top-level window and waits until the platform has exposed it.
[[nodiscard]] bool showWindow(QWidget *window);

[[nodiscard]] bool click(QWidget *widget, QPoint at = {}, Qt::KeyboardModifiers modifiers = {});
[[nodiscard]] bool doubleClick(QWidget *widget, QPoint at = {});
// Moves the pointer onto the widget (enter and hover events follow from the window).
[[nodiscard]] bool hover(QWidget *widget, QPoint at = {});
// Presses and releases the right button; the window turns the press into a context menu.
[[nodiscard]] bool rightClick(QWidget *widget, QPoint at = {});
// One wheel step per unit of `steps`, positive away from the user (scrolls up).
[[nodiscard]] bool scroll(QWidget *widget, int steps, QPoint at = {}, Qt::Orientation orientation = Qt::Vertical);

// Turns the wheel over the scroll bar of the nearest scroll area around `widget` until the widget
// is wholly in view (its top, when it is taller than the view), as a user scrolls to a control.
[[nodiscard]] bool scrollTo(QWidget *widget);

// Presses on `from`, moves in small steps to `to` and releases there. When the pressed widget
// starts a drag and drop, the drop side is played by the target's window as the platform would:
// drag enter, drag moves and the drop go to that window at the pointer's place, with the dragged
// data and the action the platform proposes for `modifiers`; the release then belongs to the
// drag, as it does for a user. The drop leg needs the offscreen platform (there the platform's
// own drag ends at once); the source's QDrag::exec reports no action.
[[nodiscard]] bool drag(QWidget *from, QPoint fromAt, QWidget *to, QPoint toAt, Qt::KeyboardModifiers modifiers = {});
[[nodiscard]] inline bool drag(QWidget *from, QWidget *to)
{
    return drag(from, {}, to, {});
}

// Drops `files` on `target` as a file manager's drag does: drag enter, move and drop go to the
// target's window at the target's place.
[[nodiscard]] bool dropFiles(QWidget *target, const QList<QUrl> &files, QPoint at = {});

// Opens a menu with `open` (a click or right-click of one of the actions above, which blocks
// while the menu runs) and chooses the item whose text is `item`, by clicking it in the menu's
// window. False when no menu opened, the item is missing or disabled, or `open` failed.
[[nodiscard]] bool chooseMenuItem(const QString &item, const std::function<bool()> &open);

// Clicks `box` to open its list and clicks the entry whose text is `item` in it.
[[nodiscard]] bool chooseComboItem(QComboBox *box, const QString &item);

} // namespace qb::test
