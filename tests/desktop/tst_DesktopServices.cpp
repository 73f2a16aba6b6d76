#include "DesktopServices.h"
#include "FileDialogs.h"
#include "SimElement.h"
#include "SimElements.h"
#include "SimFileManager.h"
#include "SimPathBar.h"
#include "SimWindows.h"
#include "WindowParts.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <future>

using namespace qb;
using namespace std::chrono_literals;

namespace {

using Sim = std::shared_ptr<SimElement>;

// A GTK chooser as the tree shows it: a path bar naming the folder shown, and a location field
// that the show-location action brings up and Return (activate) follows.
//
// The path bar holds a toggle button per folder from the shown one down to the root, which is
// named in the user's language; the shown one is pressed.
struct GtkChooser {
    Sim application = SimElement::make(QStringLiteral("application"));
    Sim window = SimElement::make(QStringLiteral("file chooser"));
    Sim chooser = SimElement::make(QStringLiteral("file chooser"), QStringLiteral("File Chooser Widget"));
    Sim pathBar = SimElement::make(QStringLiteral("panel"));
    Sim field = SimElement::make(QStringLiteral("text"));
    int activations = 0;
    int droppedSinceTyping = 0;

    // `ignoredActivations` Enters are ignored in all; `droppedAfterTyping` more after each text
    // change, as a chooser still looking the typed folder up drops them.
    GtkChooser(int ignoredActivations, bool withField, const QString &typedName = {}, int droppedAfterTyping = 0,
               const QString &shown = QStringLiteral("/home/u/start"))
    {
        application->addChild(window);
        application->set(ax::windows, QList<AXElementRef>{window});
        window->addChild(chooser);
        chooser->addChild(pathBar);
        show(shown);
        if (!withField)
            return;
        chooser->addChild(field);
        field->setEditable(true);
        field->set(ax::showing, !typedName.isEmpty()); // a Save dialog shows its name field
        field->set(ax::value, typedName);
        chooser->onAction(AXAction::showLocation, [this] {
            field->set(ax::showing, true);
            return true;
        });
        field->onText([this, droppedAfterTyping](const QString &) { droppedSinceTyping = droppedAfterTyping; });
        field->onAction(AXAction::activate, [this, ignoredActivations] {
            if (++activations <= ignoredActivations)
                return true;
            if (droppedSinceTyping > 0) {
                --droppedSinceTyping;
                return true;
            }
            show(axString(field, ax::value).value_or(QString()));
            field->set(ax::value, QString());
            return true;
        });
    }

    // `pressed` false: no button pressed, as while the chooser changes folders.
    void show(const QString &folder, bool pressed = true)
    {
        test::showInPathBar(*pathBar, folder, QStringLiteral("Gốc hệ thống tập tin"), -1, pressed);
    }
};

// A Qt dialog: the "File name:" field, the "Look in" box and the default button that opens
// a typed folder.
struct QtDialog {
    Sim application = SimElement::make(QStringLiteral("application"));
    Sim window = SimElement::make(QStringLiteral("dialog"));
    Sim field = SimElement::make(QStringLiteral("text"), QStringLiteral("File name:"));
    Sim lookIn = SimElement::make(QStringLiteral("combo box"), QStringLiteral("Look in:"));
    Sim accept = SimElement::make(QStringLiteral("push button"), QStringLiteral("Open"));

    // `pathAsName`: the box names the folder shown (as Qt does through AT-SPI) instead of
    // holding it as its value.
    explicit QtDialog(const QString &typedName = {}, bool pathAsName = false)
    {
        application->addChild(window);
        application->set(ax::windows, QList<AXElementRef>{window});
        for (const Sim &child : {lookIn, field, accept})
            window->addChild(child);
        field->setEditable(true);
        field->set(ax::value, typedName);
        const QString shownAs = pathAsName ? ax::title : ax::value;
        lookIn->set(shownAs, QStringLiteral("/start"));
        accept->set(ax::isDefault, true);
        accept->onAction(AXAction::press, [this, shownAs] {
            lookIn->set(shownAs, axString(field, ax::value).value_or(QString()));
            field->set(ax::value, QString());
            return true;
        });
    }
};

} // namespace

class DesktopServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void gtkChooserMoves_data()
    {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<bool>("withField");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("droppedAfterTyping");
        QTest::addColumn<int>("activations"); // -1: at least two, as many as the waits allow
        QTest::addColumn<QString>("shown"); // before the move
        const QString start = QStringLiteral("/home/u/start");
        QTest::newRow("first location followed") << 0 << true << int(FileDialogMove::moved) << 0 << 1 << start;
        QTest::newRow("first location ignored, entered again")
            << 1 << true << int(FileDialogMove::moved) << 0 << 2 << start;
        // Typing again would start the look-up again: the same text is entered again instead.
        QTest::newRow("Enter right after typing dropped") << 0 << true << int(FileDialogMove::moved) << 1 << 2 << start;
        QTest::newRow("never follows: two tries") << 1000 << true << int(FileDialogMove::notMoved) << 0 << -1 << start;
        QTest::newRow("no location field") << 0 << false << int(FileDialogMove::noField) << 0 << 0 << start;
        // Its path bar names every folder of the path: a folder of the same name elsewhere is
        // another one.
        QTest::newRow("same name in another folder")
            << 0 << true << int(FileDialogMove::moved) << 0 << 1 << QStringLiteral("/home/u/old/Reports");
        QTest::newRow("same name, one level up")
            << 0 << true << int(FileDialogMove::moved) << 0 << 1 << QStringLiteral("/home/Reports");
    }
    void gtkChooserMoves()
    {
        QFETCH(int, ignored);
        QFETCH(bool, withField);
        QFETCH(int, result);
        QFETCH(int, droppedAfterTyping);
        QFETCH(int, activations);
        QFETCH(QString, shown);
        GtkChooser gtk(ignored, withField, {}, droppedAfterTyping, shown);
        const std::optional<FileDialog> dialog = findFileDialog(gtk.application);
        QVERIFY(dialog);
        QCOMPARE(dialog->kind, FileDialog::Kind::gtk);
        QVERIFY(dialog->chooser == gtk.chooser);
        QCOMPARE(int(moveFileDialog(*dialog, QStringLiteral("/home/u/Reports"))), result);
        if (activations < 0)
            QVERIFY(gtk.activations >= 2);
        else
            QCOMPARE(gtk.activations, activations);
        if (result == int(FileDialogMove::moved))
            QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(QStringLiteral("/home/u/Reports")));
    }

    // A chooser still looking the typed folder up drops the Enters that come meanwhile; the
    // location is entered again after a short pause, so a few dropped Enters cost a few pauses,
    // inside the wait for the folder to show, and the folder is not typed a second time.
    void droppedEntersAreRepeatedSoon()
    {
        setFileDialogWaits(FileDialogWaits{2000ms, 6000ms, 2500ms});
        GtkChooser gtk(0, true, {}, 5);
        int typings = 0;
        gtk.field->onText([&](const QString &) {
            ++typings;
            gtk.droppedSinceTyping = 5;
        });
        QCOMPARE(moveFileDialog(*findFileDialog(gtk.application), QStringLiteral("/home/u/Reports")),
                 FileDialogMove::moved);
        QCOMPARE(typings, 1);
        QCOMPARE(gtk.activations, 6);
        setFileDialogWaits({});
    }

    void saveNameIsPutBack()
    {
        GtkChooser gtk(0, true, QStringLiteral("báo cáo.pdf"));
        QCOMPARE(moveFileDialog(*findFileDialog(gtk.application), QStringLiteral("/home/u/Reports/")),
                 FileDialogMove::moved);
        QCOMPARE(axString(gtk.field, ax::value), std::optional<QString>(QStringLiteral("báo cáo.pdf")));

        QtDialog qt(QStringLiteral("notes.txt"));
        const std::optional<FileDialog> dialog = findFileDialog(qt.application);
        QVERIFY(dialog);
        QCOMPARE(dialog->kind, FileDialog::Kind::qt);
        QCOMPARE(moveFileDialog(*dialog, QStringLiteral("/home/u/Notes")), FileDialogMove::moved);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(QStringLiteral("/home/u/Notes")));
        QCOMPARE(axString(qt.field, ax::value), std::optional<QString>(QStringLiteral("notes.txt")));
    }

    // A busy Save chooser that took the location shows no folder while it changes to it, then
    // shows it and fills its name field from the new folder's listing, where an Enter would save
    // under the listed name. The location is entered once, nothing is saved, the name comes back.
    void aTakenLocationIsNotEnteredAgain()
    {
        GtkChooser gtk(0, true, QStringLiteral("report.txt"));
        std::atomic<int> enters = 0;
        std::atomic<int> saves = 0;
        gtk.field->onAction(AXAction::activate, [&] {
            ++enters;
            if (!axString(gtk.field, ax::value).value_or(QString()).endsWith(QLatin1Char('/')))
                ++saves;
            gtk.show(QStringLiteral("/home/u/start"), false);
            return true;
        });
        std::future<FileDialogMove> move = std::async(std::launch::async, [&] {
            return moveFileDialog(*findFileDialog(gtk.application), QStringLiteral("/home/u/Reports"));
        });
        const QDeadlineTimer deadline(10s);
        while (enters == 0 && !deadline.hasExpired())
            QThread::msleep(5);
        QThread::msleep(1200); // the chooser is busy for a while
        gtk.show(QStringLiteral("/home/u/Reports"));
        gtk.field->set(ax::value, QStringLiteral("d.txt"));
        QCOMPARE(move.get(), FileDialogMove::moved);
        QCOMPARE(enters.load(), 1);
        QCOMPARE(saves.load(), 0);
        QCOMPARE(axString(gtk.field, ax::value), std::optional<QString>(QStringLiteral("report.txt")));
    }

    void qtDialogNamingItsFolderMoves()
    {
        QtDialog qt({}, true);
        const std::optional<FileDialog> dialog = findFileDialog(qt.application);
        QVERIFY(dialog);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(QStringLiteral("/start")));
        QCOMPARE(moveFileDialog(*dialog, QStringLiteral("/home/u/Notes")), FileDialogMove::moved);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(QStringLiteral("/home/u/Notes")));
    }

    void messageBoxBlocksTheMove()
    {
        GtkChooser gtk(0, true);
        Sim alert = SimElement::make(QStringLiteral("alert"));
        alert->set(ax::showing, true);
        gtk.application->addChild(alert);
        QCOMPARE(moveFileDialog(*findFileDialog(gtk.application), QStringLiteral("/tmp")), FileDialogMove::blocked);
        QCOMPARE(gtk.activations, 0);
    }

    void findsOnlyFileDialogs_data()
    {
        QTest::addColumn<QString>("windowRole");
        QTest::addColumn<QString>("fieldRole");
        QTest::addColumn<QString>("fieldTitle");
        QTest::addColumn<bool>("found");
        QTest::newRow("Qt dialog") << "dialog"
                                   << "text"
                                   << "File name:" << true;
        QTest::newRow("dialog without a name field") << "dialog"
                                                     << "text"
                                                     << "Search:" << false;
        QTest::newRow("frame with a name field") << "frame"
                                                 << "text"
                                                 << "File name:" << false;
        QTest::newRow("name that is a label") << "dialog"
                                              << "label"
                                              << "File name:" << false;
    }
    void findsOnlyFileDialogs()
    {
        QFETCH(QString, windowRole);
        QFETCH(QString, fieldRole);
        QFETCH(QString, fieldTitle);
        QFETCH(bool, found);
        Sim application = SimElement::make(QStringLiteral("application"));
        Sim window = SimElement::make(windowRole);
        Sim holder = SimElement::make(QStringLiteral("panel"));
        application->set(ax::windows, QList<AXElementRef>{window});
        window->addChild(holder);
        holder->addChild(SimElement::make(fieldRole, fieldTitle));
        QCOMPARE(findFileDialog(application).has_value(), found);
    }

    void focusedWindowIsAskedFirst()
    {
        QtDialog qt;
        GtkChooser gtk(0, true);
        Sim application = SimElement::make(QStringLiteral("application"));
        application->set(ax::windows, QList<AXElementRef>{qt.window, gtk.window});
        application->set(ax::focusedWindow, AXElementRef(gtk.window));
        QCOMPARE(findFileDialog(application)->kind, FileDialog::Kind::gtk);
        QVERIFY(!findFileDialog(nullptr));
    }

    void walksAreBounded()
    {
        // A chain 20 deep with the match at its end: found within the depth, not beyond.
        Sim root = SimElement::make(QStringLiteral("panel"));
        Sim last = root;
        for (int i = 0; i < 20; ++i) {
            Sim child = SimElement::make(QStringLiteral("panel"), QString::number(i + 1));
            last->addChild(child);
            last = child;
        }
        auto isLast = [](const AXElementRef &e) { return axString(e, ax::title) == QStringLiteral("20"); };
        QVERIFY(axFind(root, isLast, 20));
        QVERIFY(!axFind(root, isLast, 19));
        QVERIFY(!axFind(root, isLast, 30, 20)); // 21 elements to look at, 20 allowed
    }

    // A chooser listing a big folder: in a walk's order its table's rows come before the path
    // bar, which lies a level deeper. Walks for the chooser's controls pass the rows by, so the
    // folder shown is found and the move ends.
    void bigFolderInTheChooserLeavesItsPathBarFound()
    {
        GtkChooser gtk(0, true);
        gtk.chooser->removeChild(gtk.pathBar);
        gtk.chooser->removeChild(gtk.field);
        Sim files = SimElement::make(QStringLiteral("scroll pane"));
        Sim table = SimElement::make(QStringLiteral("table"), QStringLiteral("Files"));
        Sim header = SimElement::make(QStringLiteral("panel"));
        Sim bar = SimElement::make(QStringLiteral("panel"));
        for (int i = 0; i < 1000; ++i) {
            Sim row = SimElement::make(QStringLiteral("table cell"));
            row->addChild(SimElement::make(QStringLiteral("table cell"), QStringLiteral("file %1.txt").arg(i)));
            table->addChild(row);
        }
        for (const Sim &child : {files, header, gtk.field})
            gtk.chooser->addChild(child);
        files->addChild(table);
        header->addChild(bar);
        bar->addChild(gtk.pathBar);

        const std::optional<FileDialog> dialog = findFileDialog(gtk.application);
        QVERIFY(dialog);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(QStringLiteral("/home/u/start")));
        QCOMPARE(moveFileDialog(*dialog, QStringLiteral("/home/u/Reports")), FileDialogMove::moved);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(QStringLiteral("/home/u/Reports")));
    }

    void crowdedElementsAreLookedAtButNotInside_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("entered");
        for (const char *role : {"table", "tree table", "tree", "list", "list box", "layered pane", "menu bar", "menu"})
            QTest::newRow(role) << QString::fromLatin1(role) << false;
        for (const char *role : {"panel", "filler", "scroll pane", "page tab", "tool bar"})
            QTest::newRow(role) << QString::fromLatin1(role) << true;
    }
    void crowdedElementsAreLookedAtButNotInside()
    {
        QFETCH(QString, holder);
        QFETCH(bool, entered);
        Sim root = SimElement::make(QStringLiteral("panel"));
        Sim element = SimElement::make(holder, QStringLiteral("holder"));
        Sim inside = SimElement::make(QStringLiteral("text"), QStringLiteral("inside"));
        root->addChild(element);
        element->addChild(inside);
        const auto titled = [](const QString &title) {
            return [title](const AXElementRef &e) { return axString(e, ax::title) == title; };
        };
        QVERIFY(axFindControl(root, titled(QStringLiteral("holder"))) == element);
        QCOMPARE(axFindControl(root, titled(QStringLiteral("inside"))) == inside, entered);
        QVERIFY(axFind(root, titled(QStringLiteral("inside"))) == inside); // a plain walk enters all
    }

    // A window's part is walked for once and kept while it stays good; each window keeps its own.
    void windowPartsAreKeptWhileGood()
    {
        WindowParts parts;
        Sim first = SimElement::make(QStringLiteral("frame"));
        Sim second = SimElement::make(QStringLiteral("frame"));
        Sim entry = SimElement::make(QStringLiteral("text"));
        Sim other = SimElement::make(QStringLiteral("text"));
        int walks = 0;
        bool good = true;
        const auto stillGood = [&](const AXElementRef &) { return good; };
        const auto walkTo = [&](const Sim &found) {
            return [&walks, found]() -> AXElementRef {
                ++walks;
                return found;
            };
        };
        QVERIFY(parts.find(first, walkTo(entry), stillGood) == entry);
        QVERIFY(parts.find(first, walkTo(other), stillGood) == entry);
        QCOMPARE(walks, 1);
        QVERIFY(parts.find(second, walkTo(other), stillGood) == other);
        QCOMPARE(walks, 2);
        good = false; // the kept part no longer shows what it did: walked for again
        QVERIFY(parts.find(first, walkTo(other), stillGood) == other);
        QCOMPARE(walks, 3);
        good = true;
        parts.forget(first);
        QVERIFY(parts.find(first, walkTo(entry), stillGood) == entry);
        QCOMPARE(walks, 4);
        // Nothing found is not kept: the next look walks again.
        Sim third = SimElement::make(QStringLiteral("frame"));
        QVERIFY(!parts.find(third, walkTo(nullptr), stillGood));
        QVERIFY(parts.find(third, walkTo(entry), stillGood) == entry);
        QCOMPARE(walks, 6);
        QVERIFY(!parts.find(nullptr, walkTo(entry), stillGood));
    }

    void elementEquality()
    {
        Sim a = SimElement::make(QStringLiteral("text"));
        Sim b = SimElement::make(QStringLiteral("text"));
        QVERIFY(axEqual(a, a));
        QVERIFY(!axEqual(a, b));
        a->setIdentity(7);
        b->setIdentity(7);
        QVERIFY(axEqual(a, b)); // one object reached twice
        QVERIFY(!axEqual(a, nullptr));
        QVERIFY(!axEqual(nullptr, nullptr));
    }

    void simulatedElementsService()
    {
        SimElements elements;
        Sim application = SimElement::make(QStringLiteral("application"));
        Sim back = SimElement::make(QStringLiteral("frame"));
        Sim front = SimElement::make(QStringLiteral("push button"));
        elements.setApplication(42, application);
        elements.addElementAt(QRect(0, 0, 100, 100), back);
        elements.addElementAt(QRect(50, 50, 10, 10), front);
        elements.setFocusedElement(42, front);
        SimWindows windows;
        windows.open({1, 42, QStringLiteral("Mousepad"), QStringLiteral("notes"), {0, 0, 400, 300}});
        installDesktopServices({.windows = &windows});

        QVERIFY(elements.application(42, 250ms) == application);
        QCOMPARE(application->processId(), 42);
        QCOMPARE(application->timeout(), 250ms);
        QVERIFY(!elements.application(43, 250ms));
        QVERIFY(elements.elementAt(QPoint(55, 55), 250ms) == front);
        QVERIFY(elements.elementAt(QPoint(10, 10), 250ms) == back);
        QVERIFY(!elements.elementAt(QPoint(200, 10), 250ms));
        QVERIFY(elements.focusedElement(250ms) == front);
        QCOMPARE(*elements.typingFocused(42, 250ms), false);

        elements.setUnavailableReason(QStringLiteral("no accessibility bus"));
        QVERIFY(!elements.application(42, 250ms));
        QVERIFY(!elements.elementAt(QPoint(55, 55), 250ms));
        QVERIFY(!elements.focusedElement(250ms));
        QVERIFY(!elements.typingFocused(42, 250ms).ok());
        resetDesktopServices();
    }

    // The focus is asked of the program whose window is in front, whichever other program has a
    // focused element of its own.
    void focusedElementOfTheFrontProgram()
    {
        SimElements elements;
        Sim editorField = SimElement::make(QStringLiteral("text"));
        editorField->set(ax::role, QStringLiteral("AXTextField"));
        Sim viewerButton = SimElement::make(QStringLiteral("push button"));
        elements.setFocusedElement(42, editorField);
        elements.setFocusedElement(43, viewerButton);
        SimWindows windows;
        installDesktopServices({.windows = &windows});
        QVERIFY(!elements.focusedElement(250ms)); // no window in front

        windows.open({1, 42, QStringLiteral("Mousepad"), QStringLiteral("notes"), {0, 0, 400, 300}});
        windows.open({2, 43, QStringLiteral("Ristretto"), QStringLiteral("photo"), {0, 0, 400, 300}});
        QVERIFY(elements.focusedElement(250ms) == viewerButton);
        QVERIFY(windows.activate(1).ok());
        QVERIFY(elements.focusedElement(250ms) == editorField);
        QVERIFY(elements.focusedElementOf(43, 250ms) == viewerButton);
        QCOMPARE(*elements.typingFocused(42, 250ms), true);
        QCOMPARE(*elements.typingFocused(43, 250ms), false);

        windows.open({3, 0, QString(), QStringLiteral("no pid"), {0, 0, 400, 300}});
        QVERIFY(!elements.focusedElement(250ms)); // a window that names no program
        elements.setFocusedElement(42, nullptr);
        QVERIFY(windows.activate(1).ok());
        QVERIFY(!elements.focusedElement(250ms));
        resetDesktopServices();
    }

    void simulatedFileManager_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("open");
        QTest::newRow("window open") << QString() << true;
        QTest::newRow("no window") << QString() << false;
        QTest::newRow("unavailable") << QStringLiteral("icon view") << true;
    }
    void simulatedFileManager()
    {
        QFETCH(QString, reason);
        QFETCH(bool, open);
        SimFileManager fm;
        fm.addFolder(QStringLiteral("/home/u"), {QStringLiteral("a.txt"), QStringLiteral("Tài liệu")});
        fm.addFolder(QStringLiteral("/home/u/Tài liệu"), {QStringLiteral("b.pdf")});
        fm.show(open ? QStringLiteral("/home/u/") : QString());
        fm.setUnavailableReason(reason);
        const bool works = open && reason.isEmpty();

        QCOMPARE(fm.currentFolder(), works ? std::optional<QString>(QStringLiteral("/home/u")) : std::nullopt);
        QCOMPARE(fm.selectItem(QStringLiteral("Tài liệu")), works);
        QCOMPARE(fm.selection(), works ? QStringList{QStringLiteral("/home/u/Tài liệu")} : QStringList{});
        QVERIFY(!fm.selectItem(QStringLiteral("missing")));
        QCOMPARE(fm.goToFolder(QStringLiteral("/home/u/Tài liệu/")), works);
        if (works) {
            QCOMPARE(fm.currentFolder(), std::optional<QString>(QStringLiteral("/home/u/Tài liệu")));
            QVERIFY(fm.selection().isEmpty()); // a move clears the selection
            QVERIFY(!fm.goToFolder(QStringLiteral("/nowhere")));
        }
    }
};

QTEST_GUILESS_MAIN(DesktopServicesTest)
#include "tst_DesktopServices.moc"
