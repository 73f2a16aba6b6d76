#include "AppSettings.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "DragProbe.h"
#include "DropShelfController.h"
#include "DropShelfView.h"
#include "FileDragSource.h"
#include "InputMonitor.h"
#include "Localized.h"
#include "PlatformDesktop.h"
#include "ShelfModel.h"
#include "ShelfPanel.h"
#include "ShelfPileView.h"
#include "ShelfRowView.h"
#include "ShelfServices.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QApplication>
#include <QDir>
#include <QDebug>
#include <QDirIterator>
#include <QDrag>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace qb;
using namespace std::chrono_literals;
using Key = AppSettings::Key;

// Shelves in a real session, their windows on its X server, against Thunar: a file dragged out
// of a Thunar window onto an open shelf lands on it, and dragged from the shelf into another
// Thunar window's folder it is copied there; a file moved out of a shelf's list reaches the
// folder though the shelf has closed; a drag out of Thunar shaken sideways opens a shelf; a
// shelf's items shown in the file manager come up in one Thunar window per folder, all selected.
// Screenshots of the shelf and of the folder go to test-output.
class ShelfDesktopTest : public QObject
{
    Q_OBJECT

    test::DesktopSession &m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    std::unique_ptr<DropShelfController> m_controller;
    AtspiElements m_elements;
    ThunarFileManager m_fileManager{m_elements};
    QString m_source;
    QString m_destination;
    qint64 m_thunar = -1;

public:
    explicit ShelfDesktopTest(test::DesktopSession &session)
        : m_session(session)
    { }

private:
    ProcessResult xdotool(const QStringList &arguments) { return m_session.run(QStringLiteral("xdotool"), arguments); }

    QPoint pointer()
    {
        return m_session.pointer().value_or(QPoint());
    }

    // Relative steps only: GTK and the input monitor see each of them as motion.
    QStringList stepsTo(QPoint target, int count)
    {
        const QPoint delta = target - pointer();
        QStringList steps;
        QPoint moved;
        for (int step = 1; step <= count; ++step) {
            const QPoint next = delta * step / count;
            steps << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                  << QString::number(next.x() - moved.x()) << QString::number(next.y() - moved.y());
            moved = next;
        }
        return steps;
    }

    std::optional<DesktopWindow> thunarWindowShowing(const QString &folder)
    {
        const QString name = QFileInfo(folder).fileName();
        for (const DesktopWindow &window : windowList().windows())
            if (window.pid == m_thunar && window.title.startsWith(name))
                return window;
        return std::nullopt;
    }

    ShelfPanel *panelOf(const ShelfModel *model)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *panel = qobject_cast<ShelfPanel *>(widget); panel && &panel->view()->model() == model)
                return panel;
        return nullptr;
    }

    void saveCapture(DesktopWindowId window, const QString &name)
    {
        if (const std::optional<QImage> image = windowCapture().capture(window, 2048))
            image->save(test::outputFolder() + QLatin1Char('/') + name);
    }

    void clickAt(QPoint global)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    // The names Thunar's front window shows selected once the window on `folder` is in front.
    QStringList selectedIn(const QString &folder)
    {
        const std::optional<DesktopWindow> window = thunarWindowShowing(folder);
        if (!window)
            return {};
        if (windowList().activeWindow() != window->id) {
            [[maybe_unused]] auto activated = windowList().activate(window->id);
        }
        if (m_fileManager.currentFolder() != folder)
            return {};
        QStringList names;
        for (const QString &path : m_fileManager.selection())
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    }

    void release()
    {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // Presses on a file of the source window and moves the pointer with the button held until
    // Thunar has begun a drag (the drag-and-drop selection has a new owner).
    bool startDragOutOfThunar()
    {
        const std::optional<DesktopWindow> thunar = thunarWindowShowing(m_source);
        if (!thunar || !windowList().activate(thunar->id).ok())
            return false;
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+2")}); // the detailed list
        // A click on a name selects the file; a press further along it (too far for a double
        // click) then drags it.
        const QPoint start(thunar->frame.left() + 200, thunar->frame.center().y());
        xdotool({QStringLiteral("mousemove"), QString::number(start.x() - 25), QString::number(start.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())});
        const quint64 before = dragProbe().changeCount();
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        // GTK begins a drag once the pointer has gone past its threshold over several motions,
        // with its event loop turning between them: small steps until the drag is there.
        return test::waitUntil(
            [&] {
                xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("6"),
                         QStringLiteral("3")});
                return dragProbe().changeCount() > before && dragProbe().dragInProgress();
            },
            10s);
    }

    // A second Thunar window, on the destination, below the first and in front, so a drop at its
    // middle reaches it and not the source window. A busy window manager may place the new window
    // late or over the first one: it is moved again until it lies below.
    std::optional<DesktopWindow> destinationWindow()
    {
        std::optional<DesktopWindow> target = thunarWindowShowing(m_destination);
        if (!target) {
            m_session.start(QStringLiteral("thunar"), {m_destination});
            if (!test::waitUntil([&] { return (target = thunarWindowShowing(m_destination)).has_value(); }))
                return std::nullopt;
        }
        const QString id = QString::number(target->id);
        const auto placed = [&] {
            target = thunarWindowShowing(m_destination);
            return target && target->frame.top() >= 400 && target->frame.right() < 640 && target->frame.width() >= 500;
        };
        for (int attempt = 0; attempt < 3 && !placed(); ++attempt) {
            xdotool({QStringLiteral("windowsize"), id, QStringLiteral("600"), QStringLiteral("300")});
            xdotool({QStringLiteral("windowmove"), id, QStringLiteral("0"), QStringLiteral("440")});
            test::waitUntil(placed);
        }
        if (!placed() || !windowList().activate(target->id).ok()
            || !test::waitUntil([&] { return windowList().activeWindow() == target->id; }))
            return std::nullopt;
        return target;
    }

    // Where a drop into the destination's folder goes: the file list, right of the side pane,
    // whose places would take the file elsewhere.
    static QPoint dropPoint(const DesktopWindow &window)
    {
        return {window.frame.left() + window.frame.width() * 3 / 4, window.frame.center().y()};
    }

    // Where else a file named `name` went in the session's home: a drop that reached another
    // window or place.
    QString strayCopies(const QString &name, const DesktopWindow &target) const
    {
        QStringList stray;
        QDirIterator it(m_session.home(), {name, QStringLiteral("*(*)*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            stray << it.next();
        return QStringLiteral("dropped at %1,%2 on a window at %3,%4 %5x%6; found: %7")
            .arg(dropPoint(target).x())
            .arg(dropPoint(target).y())
            .arg(target.frame.left())
            .arg(target.frame.top())
            .arg(target.frame.width())
            .arg(target.frame.height())
            .arg(stray.join(QLatin1Char(',')))
            + QStringLiteral("; windows: ") + windowTitles();
    }

    QString windowTitles() const
    {
        QStringList titles;
        for (const DesktopWindow &window : windowList().windows())
            titles << QStringLiteral("%1 (%2) %3,%4 %5x%6")
                          .arg(window.title, window.program)
                          .arg(window.frame.left())
                          .arg(window.frame.top())
                          .arg(window.frame.width())
                          .arg(window.frame.height());
        return titles.join(QStringLiteral(" | "));
    }

    struct ShelfDrag {
        bool started = false;
        std::optional<Qt::DropAction> result;
    };

    // One real drag from the middle of `from`, in a shelf, to `into`, proposing `proposed` as the
    // shelf does for its mode. The drag runs its own loop inside this one, so a timer walks the
    // pointer: small moves until the drag has begun, over the target, a few small moves there so
    // the target answers, then the release.
    ShelfDrag dragOutOfShelf(QWidget *from, QPoint into, Qt::DropAction proposed)
    {
        ShelfDrag drag;
        // The real drag, only watched: when it begins and how it ended.
        FileDragView::setDragRunner([&](QDrag *running, Qt::DropActions supported) {
            drag.started = true;
            drag.result = running->exec(supported, proposed);
            return *drag.result;
        });
        const QPoint start = from->mapToGlobal(from->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        int pushes = 0;
        int nudges = 0;
        bool arrived = false;
        QTimer walk;
        connect(&walk, &QTimer::timeout, this, [&] {
            if (!drag.started && ++pushes <= 30) {
                xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-6"),
                         QStringLiteral("3")});
            } else if (drag.started && !arrived) {
                xdotool(stepsTo(into, 12));
                arrived = true;
            } else if (drag.started && ++nudges <= 10) {
                xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                         QString::number(nudges % 2 ? 2 : -2), QStringLiteral("0")});
            } else {
                walk.stop();
                xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            }
        });
        walk.start(100);
        test::waitUntil([&] { return drag.result.has_value() || (!walk.isActive() && !drag.started); }, 30s);
        walk.stop();
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        FileDragView::setDragRunner({});
        return drag;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_session.isReady(), qPrintable(m_session.error()));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        QVERIFY(m_session.useThunarListView());

        for (Key key : {Key::dsEnabled, Key::dsShakeEnabled})
            AppSettings::shared().setValue(key, true);
        for (Key key : {Key::dsAdvancedMode, Key::dsMoveMode, Key::dsRemoveAfterDragOut, Key::dsCloseWhenEmpty})
            AppSettings::shared().setValue(key, false);
        setFileManagerBridge(&m_fileManager);
        m_controller = std::make_unique<DropShelfController>(inputMonitor(), dragProbe());
        m_controller->setServices(desktopShelfServices());
        installShelfViews(*m_controller);
        m_controller->start();

        // Enough files to fill the list, so a press anywhere on it lands on one.
        m_source = QDir(m_session.home()).filePath(QStringLiteral("Nguồn"));
        m_destination = QDir(m_session.home()).filePath(QStringLiteral("Đích"));
        QVERIFY(QDir().mkpath(m_destination));
        for (int i = 0; i < 40; ++i)
            QVERIFY(test::writeFile(QStringLiteral("%1/ghi chú %2.txt").arg(m_source).arg(i, 2, 10, QLatin1Char('0')),
                                    QByteArray("dòng ") + QByteArray::number(i)));
        m_thunar = m_session.start(QStringLiteral("thunar"), {m_source});
        QVERIFY(m_thunar > 0);
        std::optional<DesktopWindow> source;
        QVERIFY2(test::waitUntil([&] { return (source = thunarWindowShowing(m_source)).has_value(); }),
                 qPrintable(m_session.log(m_thunar)));
        // The source at the top left, leaving the right half to the shelves.
        const QString id = QString::number(source->id);
        QVERIFY(xdotool({QStringLiteral("windowsize"), id, QStringLiteral("600"), QStringLiteral("360")}).succeeded());
        QVERIFY(xdotool({QStringLiteral("windowmove"), id, QStringLiteral("0"), QStringLiteral("0")}).succeeded());
        QVERIFY(test::waitUntil([&] {
            const std::optional<DesktopWindow> moved = thunarWindowShowing(m_source);
            return moved && moved->frame.right() < 640 && moved->frame.bottom() < 420;
        }));
    }

    void cleanupTestCase()
    {
        if (m_controller) {
            m_controller->closeAllShelves();
            m_controller->shutdown();
        }
        m_controller.reset();
        setFileManagerBridge(nullptr);
        if (m_thunar > 0)
            m_session.end(m_thunar);
        m_desktop.reset();
    }

    void aShakingDragOutOfThunarOpensAShelf()
    {
        QVERIFY(m_controller->shakeActive());
        QCOMPARE(m_controller->openCount(), 0);
        bool dragged = false;
        bool opened = false;
        // A loaded machine may miss a press: the gesture is tried again until a shelf opens.
        for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
            if (!startDragOutOfThunar()) {
                release();
                continue;
            }
            dragged = true;
            // Sideways, back and forth: six runs of 60 points.
            QStringList shake;
            for (int run = 0; run < 6; ++run)
                for (int step = 0; step < 4; ++step)
                    shake << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                          << QString::number(run % 2 ? -15 : 15) << QStringLiteral("0");
            xdotool(shake);
            opened = test::waitUntil([&] { return m_controller->openCount() > 0; }, 10s);
            release();
        }
        QVERIFY2(dragged, "Thunar began no drag");
        QVERIFY(opened);
        // The shelf opened where the shake was, and shows on the screen.
        ShelfModel *model = m_controller->shelves().first();
        const QRect frame = *m_controller->frameOf(model);
        QVERIFY(frame.intersects(QRect(0, 0, 700, 420)));
        ShelfPanel *panel = panelOf(model);
        QVERIFY(panel);
        QVERIFY(test::waitUntil([&] { return panel->isVisible(); }));
        m_controller->closeAllShelves();
        QVERIFY(test::waitUntil([&] { return m_controller->openCount() == 0; }));
    }

    void aFileGoesFromThunarOntoAShelfAndOnIntoAFolder()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(1000, 400));
        QVERIFY(model);
        ShelfPanel *panel = panelOf(model);
        QVERIFY(panel);
        QVERIFY(test::waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
        // Where the shelf was asked to open, once the window manager has placed it.
        QRect frame;
        QVERIFY2(test::waitUntil([&] {
                     frame = *m_controller->frameOf(model);
                     return frame.left() > 620 && frame.contains(QPoint(1000, 400));
                 }),
                 qPrintable(QStringLiteral("%1,%2").arg(frame.left()).arg(frame.top())));

        // Out of Thunar onto the shelf: released once the shelf shows itself targeted.
        for (int attempt = 0; attempt < 4 && model->items().isEmpty(); ++attempt) {
            if (!startDragOutOfThunar()) {
                release();
                continue;
            }
            xdotool(stepsTo(frame.center(), 10));
            int nudge = 2;
            const bool targeted = test::waitUntil(
                [&] {
                    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(nudge),
                             QStringLiteral("0")});
                    nudge = -nudge;
                    return model->isTargeted();
                },
                10s);
            if (!targeted) {
                release();
                continue;
            }
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            test::waitUntil([&] { return !model->items().isEmpty(); }, 15s);
        }
        QCOMPARE(model->items().size(), 1);
        const QString dropped = model->items().first().path();
        QCOMPARE(QFileInfo(dropped).absolutePath(), m_source);
        QVERIFY(!model->items().first().isTemporary);
        const QString name = QFileInfo(dropped).fileName();
        QVERIFY(test::waitUntil([&] { return panel->view()->middle() == panel->view()->pile(); }));
        // The picture once the screen shows what the shelf draws now: its pile and status line.
        const QImage drawn = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QLabel *status = panel->view()->statusLabel();
        const QRect line(status->mapTo(panel, QPoint(0, 0)), status->size());
        test::waitUntil(
            [&] {
                const std::optional<QImage> shown = windowCapture().capture(panel->winId(), 2048);
                if (!shown || shown->size() != drawn.size())
                    return false;
                const QImage screen = shown->convertToFormat(QImage::Format_RGB32);
                const QPoint middle = panel->view()->pile()->geometry().center();
                return screen.pixel(middle) == drawn.pixel(middle) && screen.copy(line) == drawn.copy(line);
            },
            5s);
        saveCapture(panel->winId(), QStringLiteral("shelf-desktop-holding.png"));

        // From the shelf's pile into that folder.
        const QString copy = m_destination + QLatin1Char('/') + name;
        std::optional<DesktopWindow> target;
        ShelfDrag drag;
        for (int attempt = 0; attempt < 3 && !QFileInfo::exists(copy); ++attempt) {
            target = destinationWindow();
            QVERIFY2(target, qPrintable(m_session.log(m_thunar)));
            drag = dragOutOfShelf(panel->view()->pile(), dropPoint(*target), Qt::CopyAction);
            if (!test::waitUntil([&] { return QFileInfo::exists(copy); }, 15s)) {
                qWarning() << "no copy after a drop ending in" << int(drag.result.value_or(Qt::IgnoreAction)) << strayCopies(name, *target);
                saveCapture(target->id, QStringLiteral("shelf-desktop-no-copy-%1.png").arg(attempt));
            }
        }
        QVERIFY2(drag.started, "the shelf began no drag");
        QCOMPARE(drag.result, std::optional<Qt::DropAction>(Qt::CopyAction));
        QVERIFY2(QFileInfo::exists(copy), qPrintable(strayCopies(name, *target) + QLatin1Char('\n') + m_session.log(m_thunar)));
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QVERIFY(test::waitUntil([&] { return contents(copy) == contents(dropped); }));
        QVERIFY(QFileInfo::exists(dropped)); // copied, not moved
        QCOMPARE(model->items().size(), 1); // the shelf keeps it
        saveCapture(target->id, QStringLiteral("shelf-desktop-copied.png"));
    }

    // A move out of a shelf's list into a Thunar folder: the entry leaves and the shelf, left
    // empty, closes as soon as the drag returns, but Thunar asks for the file only after that,
    // and still gets it.
    void aFileMovedOutOfTheListReachesTheFolder()
    {
        AppSettings::shared().setValue(Key::dsAdvancedMode, true);
        AppSettings::shared().setValue(Key::dsMoveMode, true);
        AppSettings::shared().setValue(Key::dsCloseWhenEmpty, true);
        const QString name = QStringLiteral("chuyển đi.txt");
        const QString original = QDir(m_session.home()).filePath(name);
        QVERIFY(test::writeFile(original, "dời chỗ"));
        const QString moved = m_destination + QLatin1Char('/') + name;

        std::optional<DesktopWindow> target;
        ShelfDrag drag;
        for (int attempt = 0; attempt < 3 && !QFileInfo::exists(moved); ++attempt) {
            target = destinationWindow();
            QVERIFY2(target, qPrintable(m_session.log(m_thunar)));
            ShelfModel *model = m_controller->openShelf(QPoint(1000, 400), {QUrl::fromLocalFile(original)});
            QVERIFY(model);
            ShelfPanel *panel = panelOf(model);
            QVERIFY(panel);
            QVERIFY(test::waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
            QVERIFY(test::waitUntil([&] { return panel->view()->rows().size() == 1; }));
            drag = dragOutOfShelf(panel->view()->rows().first(), dropPoint(*target), Qt::MoveAction);
            test::waitUntil([&] { return QFileInfo::exists(moved); }, 15s);
            m_controller->closeAllShelves();
        }
        QVERIFY2(drag.started, "the shelf began no drag");
        QCOMPARE(drag.result, std::optional<Qt::DropAction>(Qt::MoveAction));
        QVERIFY2(QFileInfo::exists(moved), qPrintable(strayCopies(name, *target) + QLatin1Char('\n') + m_session.log(m_thunar)));
        QVERIFY(test::waitUntil([&] { return !QFileInfo::exists(original); }));
        QCOMPARE(m_controller->openCount(), 0);
        saveCapture(target->id, QStringLiteral("shelf-desktop-moved.png"));
    }

    // "Hiện trong trình quản lý file" on four items, three of them in one folder: Thunar shows
    // each folder once, in one window each, with all of that folder's items selected.
    void revealingItemsShowsEachFolderOnceWithAllItsItemsSelected()
    {
        const QString many = QDir(m_session.home()).filePath(QStringLiteral("Gom lại"));
        const QString one = QDir(m_session.home()).filePath(QStringLiteral("Đứng riêng"));
        QList<QUrl> files;
        for (const QString &path : {many + QStringLiteral("/một.txt"), one + QStringLiteral("/bốn.txt"),
                                    many + QStringLiteral("/hai.txt"), many + QStringLiteral("/ba.txt")}) {
            QVERIFY(test::writeFile(path, "x"));
            files << QUrl::fromLocalFile(path);
        }
        const qsizetype before = m_session.shownWindows(m_thunar).size();
        ShelfModel *model = m_controller->openShelf(QPoint(1000, 400), files);
        QVERIFY(model);
        ShelfPanel *panel = panelOf(model);
        QVERIFY(panel);
        QVERIFY(test::waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
        QVERIFY(test::waitUntil([&] { return model->items().size() == 4; }));

        // The shelf's menu button, then the command in its menu. The menu runs a loop of its own
        // while it shows, so a timer clicks the command there.
        QToolButton *button = panel->view()->menuButton();
        QMenu *menu = button->menu();
        bool chosen = false;
        bool onTheMenu = false;
        QTimer pick;
        connect(&pick, &QTimer::timeout, this, [&] {
            if (!menu->isVisible())
                return;
            for (QAction *action : menu->actions()) {
                if (action->text() != localized(QStringLiteral("Hiện trong trình quản lý file")))
                    continue;
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
                onTheMenu = QApplication::widgetAt(at) == menu;
                saveCapture(menu->winId(), QStringLiteral("shelf-desktop-menu.png"));
                clickAt(at);
                chosen = true;
                pick.stop();
            }
        });
        pick.start(100);
        QVERIFY(test::waitUntil(
            [&] {
                if (!chosen && !menu->isVisible())
                    clickAt(button->mapToGlobal(button->rect().center()));
                return chosen && !menu->isVisible();
            },
            30s));
        pick.stop();
        QVERIFY(onTheMenu);

        QVERIFY2(test::waitUntil([&] { return thunarWindowShowing(many) && thunarWindowShowing(one); }, 30s),
                 qPrintable(m_session.log(m_thunar)));
        const QStringList all{QStringLiteral("ba.txt"), QStringLiteral("hai.txt"), QStringLiteral("một.txt")};
        QStringList selected;
        QVERIFY2(test::waitUntil([&] { return (selected = selectedIn(many)) == all; }, 30s),
                 qPrintable(selected.join(QLatin1Char(','))));
        QVERIFY2(
            test::waitUntil([&] { return (selected = selectedIn(one)) == QStringList{QStringLiteral("bốn.txt")}; }),
            qPrintable(selected.join(QLatin1Char(','))));
        // Thunar answers the requests in turn: a window for any further item would be there by now.
        QCOMPARE(m_session.shownWindows(m_thunar).size(), before + 2);
        // The first folder's selection outlived the second reveal (read once its window is in
        // front again).
        QVERIFY2(test::waitUntil([&] { return (selected = selectedIn(many)) == all; }),
                 qPrintable(selected.join(QLatin1Char(','))));
        m_controller->closeAllShelves();
        QVERIFY(test::waitUntil([&] { return m_controller->openCount() == 0; }));
    }
};

int main(int argc, char *argv[])
{
    // The shelves' windows live on the session's X server: the session starts before the
    // application connects, and ends after it.
    test::DesktopSession session;
    if (session.isReady())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ShelfDesktopTest test(session);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ShelfDesktop.moc"
