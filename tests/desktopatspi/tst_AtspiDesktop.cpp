#include "AccessibilityBus.h"
#include <atspi/atspi.h>
#include "AtspiCall.h"
#include "AtspiElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "FileDialogs.h"
#include "PlatformDesktop.h"
#include "SessionPermissions.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "ThunarList.h"
#include "WindowList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <csignal>
#include <thread>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// Passes each request on to a real element and counts it; so do the elements reached from it.
class CountedElement final : public AXElement
{
public:
    using Count = std::shared_ptr<std::atomic<int>>;
    CountedElement(AXElementRef inner, Count count)
        : m_inner(std::move(inner))
        , m_count(std::move(count))
    { }
    static AXElementRef wrap(const AXElementRef &inner, const Count &count)
    {
        return inner ? std::make_shared<CountedElement>(inner, count) : nullptr;
    }

    std::optional<AXAttributeValue> copyAttributeValue(const QString &attribute) const override
    {
        ++*m_count;
        std::optional<AXAttributeValue> value = m_inner->copyAttributeValue(attribute);
        if (auto *element = value ? std::get_if<AXElementRef>(&*value) : nullptr)
            *element = wrap(*element, m_count);
        if (auto *elements = value ? std::get_if<QList<AXElementRef>>(&*value) : nullptr)
            for (AXElementRef &element : *elements)
                element = wrap(element, m_count);
        return value;
    }
    bool performAction(AXAction action) const override
    {
        ++*m_count;
        return m_inner->performAction(action);
    }
    bool setText(const QString &text) const override
    {
        ++*m_count;
        return m_inner->setText(text);
    }
    bool isEqual(const AXElement &other) const override
    {
        const auto *counted = dynamic_cast<const CountedElement *>(&other);
        return m_inner->isEqual(counted ? *counted->m_inner : other);
    }
    qint64 processId() const override { return m_inner->processId(); }
    void setTimeout(std::chrono::milliseconds timeout) override
    {
        std::const_pointer_cast<AXElement>(m_inner)->setTimeout(timeout);
    }

private:
    AXElementRef m_inner;
    Count m_count;
};

// Passes each request on to a real element and notes what it was asked, in order; the elements
// reached from it are not watched.
class NotedElement final : public AXElement
{
public:
    NotedElement(AXElementRef inner, std::shared_ptr<QStringList> noted)
        : m_inner(std::move(inner))
        , m_noted(std::move(noted))
    { }

    std::optional<AXAttributeValue> copyAttributeValue(const QString &attribute) const override
    {
        *m_noted << attribute;
        return m_inner->copyAttributeValue(attribute);
    }
    bool performAction(AXAction action) const override
    {
        *m_noted << (action == AXAction::showLocation ? QStringLiteral("show location") : QStringLiteral("action"));
        return m_inner->performAction(action);
    }
    bool setText(const QString &text) const override
    {
        *m_noted << QStringLiteral("text");
        return m_inner->setText(text);
    }
    bool isEqual(const AXElement &other) const override
    {
        const auto *noted = dynamic_cast<const NotedElement *>(&other);
        return m_inner->isEqual(noted ? *noted->m_inner : other);
    }
    qint64 processId() const override { return m_inner->processId(); }
    void setTimeout(std::chrono::milliseconds timeout) override
    {
        std::const_pointer_cast<AXElement>(m_inner)->setTimeout(timeout);
    }

private:
    AXElementRef m_inner;
    std::shared_ptr<QStringList> m_noted;
};

} // namespace

// The AT-SPI back end against real programs in a private headless session: a GTK file chooser
// (zenity) and Thunar.
class AtspiDesktopTest : public QObject
{
    Q_OBJECT
    static constexpr int kManyFiles = 400;
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    AtspiElements m_elements;

    QString folder(const QString &relative) const { return QDir(m_session->home()).filePath(relative); }

    std::optional<DesktopWindow> windowOf(qint64 pid) const
    {
        for (const DesktopWindow &window : windowList().windows())
            if (window.pid == pid)
                return window;
        return std::nullopt;
    }
    qint64 focusedProgram()
    {
        const AXElementRef focused = m_elements.focusedElement(2s);
        return focused ? focused->processId() : -1;
    }
    // A GTK Save chooser (zenity's) showing the folder of `file`, its name typed.
    qint64 startSaveChooser(const QString &file, std::optional<FileDialog> *dialog)
    {
        const qint64 zenity = m_session->start(
            QStringLiteral("zenity"),
            {QStringLiteral("--file-selection"), QStringLiteral("--save"), QStringLiteral("--filename=") + file});
        test::waitUntil([&] {
            *dialog = findFileDialog(m_elements.application(zenity, 500ms));
            return dialog->has_value();
        });
        return zenity;
    }
    // A GTK Open chooser (zenity's) showing `shown`.
    qint64 openChooser(const QString &shown)
    {
        return m_session->start(
            QStringLiteral("zenity"),
            {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + shown + QLatin1Char('/')});
    }
    // Presses the dialog's button (the default one: Save, or Cancel), and waits until zenity ends.
    bool press(const FileDialog &dialog, qint64 zenity, const QString &title = {})
    {
        const AXElementRef button = axFindControl(dialog.window, [&](const AXElementRef &e) {
            return axString(e, ax::roleName) == QStringLiteral("push button")
                && (title.isEmpty() ? axBool(e, ax::isDefault).value_or(false) : axString(e, ax::title) == title);
        });
        return button && button->performAction(AXAction::press)
            && test::waitUntil([&] { return !m_session->isRunning(zenity); });
    }
    // The file zenity printed as chosen.
    QString savedAs(qint64 zenity) const
    {
        QFile log(m_session->logPath(zenity));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines)
            if (line.startsWith(QLatin1Char('/')))
                return line;
        return {};
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        QVERIFY(m_elements.unavailableReason().isEmpty());
        for (const char *file : {"docs/a.txt", "docs/b.txt", "docs/sub/inner.txt", "target/t1.txt"})
            QVERIFY(test::writeFile(folder(QString::fromLatin1(file)), "x"));
        for (int i = 0; i < kManyFiles; ++i)
            QVERIFY(test::writeFile(folder(QStringLiteral("many/f%1.txt").arg(i, 3, 10, QLatin1Char('0'))), "x"));
        QVERIFY(m_session->useThunarListView());
        // A loaded machine answers slowly; the waits only run out when a move fails anyway.
        setFileDialogWaits({std::chrono::seconds(20), std::chrono::seconds(30), std::chrono::seconds(20)});
    }
    void cleanupTestCase()
    {
        m_desktop.reset();
        m_session.reset();
    }

    // libatspi gives each program a connection of its own once it knows its address. None of
    // them may stay on the default main context, which the GUI thread's loop polls: it would read
    // and dispatch there beside a worker's request, and drop its watches while a worker closes it.
    void programConnectionsStayOffTheGuiLoop()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder(QStringLiteral("docs"))});
        QVERIFY2(test::waitUntil([&] { return windowOf(thunar).has_value(); }), qPrintable(m_session->log(thunar)));
        int fd = -1;
        QVERIFY(test::waitUntil([&] {
            std::thread worker([&] {
                const AXElementRef application = m_elements.applicationNamed(QStringLiteral("thunar"), 500ms);
                (void)axString(application, ax::title);
                const auto *element = dynamic_cast<const AtspiElement *>(application.get());
                AtspiCall call(500ms);
                DBusConnection *own = element && element->handle()->parent.app ? element->handle()->parent.app->bus
                                                                               : nullptr;
                if (own && own != atspi_get_a11y_bus())
                    dbus_connection_get_unix_fd(own, &fd);
            });
            worker.join();
            return fd >= 0;
        }));
        GMainContext *context = g_main_context_default();
        QVERIFY(g_main_context_acquire(context));
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        std::array<GPollFD, 256> polled{};
        gint timeout = 0;
        const int count = qMin(g_main_context_query(context, G_MAXINT, &timeout, polled.data(), int(polled.size())),
                               int(polled.size()));
        g_main_context_check(context, G_MAXINT, polled.data(), count);
        g_main_context_release(context);
        for (int i = 0; i < count; ++i)
            QVERIFY2(polled[i].fd != fd, "a program's connection is polled by the GUI thread's loop");
        m_session->end(thunar);
    }

    void gtkChooserIsFoundAndMoved()
    {
        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        std::optional<FileDialog> dialog;
        QVERIFY2(test::waitUntil([&] {
                     dialog = findFileDialog(m_elements.application(zenity, 500ms));
                     return dialog.has_value();
                 }),
                 qPrintable(m_session->log(zenity)));
        QCOMPARE(dialog->kind, FileDialog::Kind::gtk);
        QCOMPARE(dialog->window->processId(), zenity);

        QCOMPARE(moveFileDialog(*dialog, folder(QStringLiteral("target"))), FileDialogMove::moved);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(folder(QStringLiteral("target"))));
        QCOMPARE(moveFileDialog(*dialog, folder(QStringLiteral("docs/sub"))), FileDialogMove::moved);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(folder(QStringLiteral("docs/sub"))));
        m_session->end(zenity);
    }

    // The next move of a chooser works with the path bar and field the last one found: the
    // chooser is not walked again, its first request being to show the location field. A Save
    // dialog's name, read from the kept field, is put back.
    void theNextMoveKeepsWhatTheLastFound_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Open") << false;
        QTest::newRow("Save") << true;
    }
    void theNextMoveKeepsWhatTheLastFound()
    {
        QFETCH(bool, save);
        std::optional<FileDialog> dialog;
        const qint64 zenity = save ? startSaveChooser(folder(QStringLiteral("docs/kept.txt")), &dialog)
                                   : openChooser(folder(QStringLiteral("docs")));
        const auto ended = qScopeGuard([&] { m_session->end(zenity); });
        QVERIFY2(test::waitUntil([&] {
                     dialog = findFileDialog(m_elements.application(zenity, 500ms));
                     return dialog && fileDialogFolder(*dialog);
                 }),
                 qPrintable(m_session->log(zenity)));
        FileDialogParts kept;
        QCOMPARE(moveFileDialog(*dialog, folder(QStringLiteral("target")), {}, &kept), FileDialogMove::moved);
        QVERIFY(kept.pathBar);
        QCOMPARE(bool(kept.field), save);
        QVERIFY(kept.locationBox);

        const auto noted = std::make_shared<QStringList>();
        const FileDialog watched{dialog->kind, dialog->window, std::make_shared<NotedElement>(dialog->chooser, noted)};
        QCOMPARE(moveFileDialog(watched, folder(QStringLiteral("docs/sub")), {}, &kept), FileDialogMove::moved);
        QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(folder(QStringLiteral("docs/sub"))));
        QVERIFY(!noted->isEmpty());
        QCOMPARE(noted->first(), QStringLiteral("show location"));
        if (save)
            QCOMPARE(axString(kept.field, ax::value), std::optional<QString>(QStringLiteral("kept.txt")));
    }

    // Parts kept from a dialog that went answer no more: the next dialog is walked for its own,
    // and moved.
    void partsOfADialogThatWentAreFoundAnew()
    {
        FileDialogParts kept;
        for (const QString &target : {QStringLiteral("target"), QStringLiteral("docs/sub")}) {
            const qint64 zenity = openChooser(folder(QStringLiteral("docs")));
            const auto ended = qScopeGuard([&] { m_session->end(zenity); });
            std::optional<FileDialog> dialog;
            QVERIFY2(test::waitUntil([&] {
                         dialog = findFileDialog(m_elements.application(zenity, 500ms));
                         return dialog && fileDialogFolder(*dialog);
                     }),
                     qPrintable(m_session->log(zenity)));
            const AXElementRef before = kept.pathBar;
            QCOMPARE(moveFileDialog(*dialog, folder(target), {}, &kept), FileDialogMove::moved);
            QCOMPARE(fileDialogFolder(*dialog), std::optional<QString>(folder(target)));
            QVERIFY(kept.pathBar && !axEqual(kept.pathBar, before));
        }
    }

    // A chooser showing another folder of the name asked for is moved all the same: the file
    // the user then saves goes where asked.
    void chooserShowingAFolderOfTheSameNameIsMoved()
    {
        QVERIFY(test::writeFile(folder(QStringLiteral("target/sub/t.txt")), "x"));
        std::optional<FileDialog> dialog;
        const qint64 zenity = startSaveChooser(folder(QStringLiteral("target/sub/saved.txt")), &dialog);
        const auto ended = qScopeGuard([&] { m_session->end(zenity); });
        QVERIFY2(dialog, qPrintable(m_session->log(zenity)));
        QVERIFY(test::waitUntil([&] { return fileDialogFolder(*dialog).has_value(); }));

        QCOMPARE(moveFileDialog(*dialog, folder(QStringLiteral("docs/sub"))), FileDialogMove::moved);
        QVERIFY2(press(*dialog, zenity), qPrintable(m_session->log(zenity)));
        QCOMPARE(savedAs(zenity), folder(QStringLiteral("docs/sub/saved.txt")));
    }

    // The name the user typed is put back once the dialog shows the folder, while the chooser
    // may still replace it. A dialog the user closes meanwhile ends that: its program is asked
    // once more, the field is found gone, and no more.
    void closingTheDialogEndsTheNameKeeping()
    {
        std::optional<FileDialog> dialog;
        const qint64 zenity = startSaveChooser(folder(QStringLiteral("docs/kept.txt")), &dialog);
        const auto ended = qScopeGuard([&] { m_session->end(zenity); });
        QVERIFY2(dialog, qPrintable(m_session->log(zenity)));
        const auto requests = std::make_shared<std::atomic<int>>(0);
        const FileDialog counted{dialog->kind, CountedElement::wrap(dialog->window, requests),
                                 CountedElement::wrap(dialog->chooser, requests)};
        bool closed = false;
        int requestsWhenClosed = 0;
        const FileDialogMove move = moveFileDialog(counted, folder(QStringLiteral("target")), [&] {
            closed = press(*dialog, zenity, QStringLiteral("Cancel"));
            requestsWhenClosed = *requests;
        });
        QCOMPARE(move, FileDialogMove::moved);
        QVERIFY2(closed, qPrintable(m_session->log(zenity)));
        QCOMPARE(*requests - requestsWhenClosed, 1);
    }

    // Whether a program's keyboard focus is in a text field: yes in an entry dialog, no in a
    // message dialog; no answer from a program without a tree, nor while another caller keeps
    // the bus past the time-out.
    void typingFocusIsAskedOfTheProgram()
    {
        const qint64 entry = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--entry")});
        const auto typing = [&](qint64 pid) {
            const DesktopResult<bool> answer = m_elements.typingFocused(pid, 500ms);
            return answer.ok() ? std::optional<bool>(*answer) : std::nullopt;
        };
        QVERIFY2(test::waitUntil([&] { return typing(entry) == true; }), qPrintable(m_session->log(entry)));

        {
            QSemaphore held;
            QSemaphore done;
            std::thread other([&] {
                AtspiCall call(500ms);
                held.release();
                done.acquire();
            });
            held.acquire();
            QVERIFY(!m_elements.typingFocused(entry, 100ms).ok());
            done.release();
            other.join();
        }
        m_session->end(entry);

        const qint64 message = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--info")});
        QVERIFY2(test::waitUntil(
                     [&] { return axElement(m_elements.application(message, 500ms), ax::focusedElement).has_value(); }),
                 qPrintable(m_session->log(message)));
        QCOMPARE(typing(message), std::optional<bool>(false));
        m_session->end(message);

        const qint64 noWindows = m_session->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(!m_elements.typingFocused(noWindows, 500ms).ok());
        m_session->end(noWindows);
    }

    // The focus is asked of the program whose window is in front: two programs have a focused
    // element each, and the answer follows the active window from one to the other.
    void focusedElementIsTheFrontProgramsOwn()
    {
        const qint64 entry = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--entry")});
        qint64 message = -1;
        const auto ended = qScopeGuard([&] {
            m_session->end(message);
            m_session->end(entry);
        });
        QVERIFY2(test::waitUntil([&] { return focusedProgram() == entry; }), qPrintable(m_session->log(entry)));
        message = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--info")});
        QVERIFY2(
            test::waitUntil([&] { return windowOf(message) && windowList().activeWindow() == windowOf(message)->id; }),
            qPrintable(m_session->log(message)));
        QVERIFY(test::waitUntil([&] { return focusedProgram() == message; }));
        QCOMPARE(axString(m_elements.focusedElement(2s), ax::role), std::optional<QString>(QStringLiteral("AXButton")));

        const std::optional<DesktopWindow> entryWindow = windowOf(entry);
        QVERIFY(entryWindow);
        QVERIFY(windowList().activate(entryWindow->id).ok());
        QVERIFY(test::waitUntil([&] { return focusedProgram() == entry; }));
        QCOMPARE(axString(m_elements.focusedElement(2s), ax::role),
                 std::optional<QString>(QStringLiteral("AXTextField")));
    }

    // A long walk over the file manager's rows takes the bus for one request at a time: questions
    // asked while it runs are all answered before it ends.
    void questionsAreAnsweredDuringALongWalk()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder(QStringLiteral("many"))});
        const qint64 entry = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--entry")});
        const auto ended = qScopeGuard([&] {
            m_session->end(entry);
            m_session->end(thunar);
        });
        ThunarFileManager thunarWindow(m_elements);
        const QString last = QStringLiteral("f%1.txt").arg(kManyFiles - 1, 3, 10, QLatin1Char('0'));
        QVERIFY2(test::waitUntil([&] { return thunarWindow.selectItem(last); }), qPrintable(m_session->log(thunar)));
        const auto hasRole = [](const QString &role) {
            return [role](const AXElementRef &e) { return axString(e, ax::roleName) == role; };
        };
        const AXElementRef pane = axFind(m_elements.applicationNamed(QStringLiteral("thunar"), 2s),
                                         hasRole(QStringLiteral("directory pane")));
        const AXElementRef table = axFind(pane, hasRole(QStringLiteral("table")));
        QVERIFY(table);
        // The entry's window in front, with its focus in the entry.
        QVERIFY2(test::waitUntil([&] {
                     if (const std::optional<DesktopWindow> window = windowOf(entry);
                         window && windowList().activeWindow() != window->id)
                         [[maybe_unused]] auto activated = windowList().activate(window->id);
                     const DesktopResult<bool> typing = m_elements.typingFocused(entry, 2s);
                     return typing.ok() && *typing;
                 }),
                 qPrintable(m_session->log(entry)));

        // The table's cells, hundreds of them, one request each.
        constexpr int kQuestions = 5;
        QSemaphore started;
        std::atomic<int> answered = 0;
        int answeredWhenWalked = -1;
        qsizetype cells = 0;
        std::jthread walker([&] {
            started.release();
            const QList<AXElementRef> children = axElements(table, ax::children);
            answeredWhenWalked = answered;
            cells = children.size();
        });
        started.acquire();
        for (int question = 0; question < kQuestions; ++question) {
            const DesktopResult<bool> typing = m_elements.typingFocused(entry, 10s);
            QVERIFY(typing.ok());
            QVERIFY(*typing);
            ++answered;
        }
        walker.join();
        QVERIFY2(cells > 300, qPrintable(QString::number(cells)));
        QCOMPARE(answeredWhenWalked, kQuestions);
    }

    void thunarFolderSelectionAndMoves()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder(QStringLiteral("docs"))});
        ThunarFileManager thunarWindow(m_elements);
        QVERIFY2(test::waitUntil([&] { return thunarWindow.currentFolder() == folder(QStringLiteral("docs")); }),
                 qPrintable(m_session->log(thunar)));
        QVERIFY(thunarWindow.unavailableReason().isEmpty());
        QVERIFY(thunarWindow.selection().isEmpty());

        QVERIFY(test::waitUntil([&] { return thunarWindow.selectItem(QStringLiteral("b.txt")); }));
        QCOMPARE(thunarWindow.selection(), QStringList{folder(QStringLiteral("docs/b.txt"))});
        QVERIFY(thunarWindow.selectItem(QStringLiteral("sub")));
        QCOMPARE(thunarWindow.selection(), QStringList{folder(QStringLiteral("docs/sub"))});
        QVERIFY(!thunarWindow.selectItem(QStringLiteral("missing.txt")));

        QVERIFY(thunarWindow.goToFolder(folder(QStringLiteral("target"))));
        QCOMPARE(thunarWindow.currentFolder(), std::optional<QString>(folder(QStringLiteral("target"))));
        QVERIFY(test::waitUntil([&] { return thunarWindow.selectItem(QStringLiteral("t1.txt")); }));
        QCOMPARE(thunarWindow.selection(), QStringList{folder(QStringLiteral("target/t1.txt"))});
        m_session->end(thunar);
    }

    // A file manager that does not answer (busy with a big folder; here stopped) is not read as
    // one without windows: they are unknown until it answers again.
    void aFileManagerThatDoesNotAnswerIsNotReadAsWindowless()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder(QStringLiteral("docs"))});
        const auto ending = qScopeGuard([&] {
            ::kill(pid_t(thunar), SIGCONT);
            m_session->end(thunar);
        });
        ThunarFileManager fileManager(m_elements);
        const auto windowCount = [&] {
            const DesktopResult<QList<FileManagerWindow>> windows = fileManager.windows();
            return windows ? int(windows->size()) : -1;
        };
        QVERIFY2(test::waitUntil([&] { return windowCount() == 1; }), qPrintable(m_session->log(thunar)));
        QCOMPARE(::kill(pid_t(thunar), SIGSTOP), 0);
        const DesktopResult<QList<FileManagerWindow>> stopped = fileManager.windows();
        QVERIFY2(!stopped, qPrintable(QStringLiteral("%1 windows").arg(stopped ? stopped->size() : -1)));
        QVERIFY(stopped.error().timedOut);
        QCOMPARE(::kill(pid_t(thunar), SIGCONT), 0);
        QVERIFY(test::waitUntil([&] { return windowCount() == 1; }));
    }

    // Selecting an item far down a long folder scrolls Thunar's view to its row, as the settings
    // promise ("selects and scrolls to it"): the row lies inside the view's visible frame.
    void selectingAnItemScrollsItsRowIntoView()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder(QStringLiteral("many"))});
        const auto ended = qScopeGuard([&] { m_session->end(thunar); });
        ThunarFileManager thunarWindow(m_elements);
        const QString last = QStringLiteral("f%1.txt").arg(kManyFiles - 1, 3, 10, QLatin1Char('0'));
        QVERIFY2(test::waitUntil([&] { return thunarWindow.selectItem(last); }), qPrintable(m_session->log(thunar)));
        QCOMPARE(thunarWindow.selection(), QStringList{folder(QStringLiteral("many/") + last)});
        const AXElementRef table = test::thunarList(m_elements);
        QVERIFY(table);
        const std::optional<QRectF> view = axFrame(table);
        QVERIFY(view && !view->isEmpty());
        QVERIFY2(test::waitUntil([&] {
                     const std::optional<QRectF> row = test::selectedRowFrame(table);
                     return row && view->contains(row->center());
                 }),
                 qPrintable(QStringLiteral("row at %1, view %2,%3 %4x%5")
                                .arg(test::selectedRowFrame(table).value_or(QRectF()).y())
                                .arg(view->x())
                                .arg(view->y())
                                .arg(view->width())
                                .arg(view->height())));
    }

    // Two Thunar windows on one folder, overlapping so that each one's middle lies inside the
    // other, or at one place: the folder is moved in the window in front, whichever it is.
    void windowsOfOneFolderAreToldApart_data()
    {
        QTest::addColumn<QPoint>("secondPlace");
        QTest::newRow("overlapping") << QPoint(250, 100);
        QTest::newRow("one place") << QPoint(0, 0);
    }
    void windowsOfOneFolderAreToldApart()
    {
        QFETCH(QPoint, secondPlace);
        const QString docs = folder(QStringLiteral("docs"));
        const auto thunarWindows = [] {
            QList<DesktopWindow> found;
            for (const DesktopWindow &window : windowList().windows())
                if (window.program == QLatin1String("Thunar"))
                    found << window;
            return found;
        };
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {docs});
        const auto ending = qScopeGuard([&] {
            m_session->end(thunar);
            test::waitUntil([&] { return thunarWindows().isEmpty(); });
        });
        QVERIFY(test::waitUntil([&] { return thunarWindows().size() == 1; }));
        const DesktopWindowId first = thunarWindows().first().id;
        m_session->start(QStringLiteral("thunar"), {docs});
        QVERIFY(test::waitUntil([&] { return thunarWindows().size() == 2; }));
        const QList<DesktopWindow> both = thunarWindows();
        const DesktopWindowId second = both.at(both.at(0).id == first ? 1 : 0).id;
        const auto frameOf = [&](DesktopWindowId window) {
            return windowList().windowWithId(window).value_or(DesktopWindow{}).frame;
        };
        const auto place = [&](DesktopWindowId window, QPoint at) {
            const QString id = QString::number(window);
            for (const QStringList &command :
                 {QStringList{QStringLiteral("windowsize"), id, QStringLiteral("600"), QStringLiteral("400")},
                  QStringList{QStringLiteral("windowmove"), id, QString::number(at.x()), QString::number(at.y())}})
                QVERIFY(m_session->run(QStringLiteral("xdotool"), command).succeeded());
            // Where the window manager puts the frame for the window's place, give or take its decorations.
            QVERIFY(test::waitUntil([&] { return (frameOf(window).topLeft() - at).manhattanLength() <= 40; }));
        };
        // Which of Thunar's frames is which window, told while the two lie apart.
        place(first, {0, 0});
        place(second, {660, 300});
        const AXElementRef application = m_elements.application(thunar, 2s);
        QHash<DesktopWindowId, AXElementRef> frames;
        QVERIFY(test::waitUntil([&] {
            frames.clear();
            for (const AXElementRef &frame : axElements(application, ax::windows))
                if (const std::optional<QPointF> at = axPosition(frame))
                    for (const DesktopWindowId window : {first, second})
                        if ((frameOf(window).topLeft() - at->toPoint()).manhattanLength() <= 40)
                            frames.insert(window, frame);
            return frames.size() == 2;
        }));
        place(second, secondPlace);

        const auto titleOf = [&](DesktopWindowId window) {
            return windowList().windowWithId(window).value_or(DesktopWindow{}).title;
        };
        ThunarFileManager fileManager(m_elements);
        for (const DesktopWindowId front : {second, first}) {
            const DesktopWindowId behind = front == first ? second : first;
            QVERIFY(windowList().activate(front).ok());
            // Thunar's own idea of its active window follows the window manager's a moment later.
            QVERIFY(test::waitUntil([&] {
                const std::optional<AXElementRef> active = axElement(application, ax::focusedWindow);
                return windowList().activeWindow() == front && active && axEqual(*active, frames.value(front));
            }));
            QVERIFY(test::waitUntil([&] { return titleOf(behind) == titleOf(front); }));
            QVERIFY(fileManager.goToFolder(folder(QStringLiteral("target"))));
            QVERIFY2(test::waitUntil([&] { return titleOf(front).startsWith(QStringLiteral("target ")); }),
                     qPrintable(titleOf(front) + QStringLiteral(" / ") + titleOf(behind)));
            QCOMPARE(titleOf(behind), QStringLiteral("docs - Thunar"));
            QVERIFY(fileManager.goToFolder(docs));
        }
    }

    // The accessibility switch is followed through the bus's own announcements, and the
    // autostart entry that keeps it on lives exactly as long as it is on.
    void accessibilitySwitchIsFollowed()
    {
        AccessibilityBus bus;
        QVERIFY(bus.isReachable());
        QVERIFY(bus.isEnabled()); // the session switched it on
        QSignalSpy changes(&bus, &AccessibilityBus::enabledChanged);

        setElsewhere(false);
        QVERIFY(test::waitUntil([&] { return changes.count() == 1; }));
        QCOMPARE(changes.last().first().toBool(), false);
        QVERIFY(!bus.isEnabled());

        QVERIFY(bus.setEnabled(true));
        QVERIFY(bus.isEnabled());
        QFile entry(AccessibilityBus::autostartEntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("Exec=dbus-send --session"));
        QVERIFY(text.contains("IsEnabled variant:boolean:true"));
        entry.close();

        setElsewhere(false); // switched off in the desktop's settings: the entry goes too
        QVERIFY(test::waitUntil([&] { return !bus.isEnabled(); }));
        QVERIFY(!QFile::exists(AccessibilityBus::autostartEntryPath()));
        setElsewhere(true);
        QVERIFY(test::waitUntil([&] { return bus.isEnabled(); }));
        QVERIFY(!QFile::exists(AccessibilityBus::autostartEntryPath())); // not ours to add
    }

    void sessionPermissions()
    {
        const QString missing = folder(QStringLiteral("gone"));
        QStringList indexed{folder(QStringLiteral("docs"))};
        SessionPermissions permissions(m_elements, [&] { return indexed; });
        int announced = 0;
        permissions.setChangeHandler([&] { ++announced; });
        QVERIFY(permissions.announcesChanges());

        QVERIFY(permissions.accessibilityTrusted());
        QVERIFY(!permissions.canRequest(QStringLiteral("accessibility")));
        QVERIFY(permissions.bus().setEnabled(false));
        QCOMPARE(announced, 1);
        QVERIFY(!permissions.accessibilityTrusted());
        QVERIFY(permissions.canRequest(QStringLiteral("accessibility")));
        QVERIFY(permissions.request(QStringLiteral("accessibility")));
        QVERIFY(permissions.accessibilityTrusted());
        QCOMPARE(announced, 2);
        QVERIFY(!permissions.note(QStringLiteral("accessibility")).isEmpty()); // running programs may need a restart
        QVERIFY(QFile::exists(AccessibilityBus::autostartEntryPath()));

        // Nothing else can be asked for or opened from here.
        for (const QString &area :
             {QStringLiteral("screenRecording"), QStringLiteral("automation"), QStringLiteral("fullDiskAccess")}) {
            QVERIFY(!permissions.canRequest(area));
            QVERIFY(!permissions.hasPrivacySettings(area));
        }
        // This test process draws offscreen: no X11 session to capture from, and it says so.
        QVERIFY(!permissions.screenCaptureAllowed());
        QVERIFY(!permissions.note(QStringLiteral("screenRecording")).isEmpty());

        QVERIFY(permissions.fullDiskAccess());
        indexed << missing;
        QVERIFY(!permissions.fullDiskAccess());
        QVERIFY(permissions.note(QStringLiteral("fullDiskAccess")).contains(missing));

        QCOMPARE(permissions.fileManagerAutomation(false), DesktopAutomationAnswer::targetNotRunning);
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder(QStringLiteral("docs"))});
        QVERIFY(test::waitUntil(
            [&] { return permissions.fileManagerAutomation(false) == DesktopAutomationAnswer::granted; }));
        m_session->end(thunar);
    }

private:
    void setElsewhere(bool enabled)
    {
        QDBusConnection other = QDBusConnection::connectToBus(m_session->busAddress(), QStringLiteral("elsewhere"));
        QDBusMessage set
            = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
            << QVariant::fromValue(QDBusVariant(enabled));
        QCOMPARE(other.call(set).type(), QDBusMessage::ReplyMessage);
    }
};

QTEST_GUILESS_MAIN(AtspiDesktopTest)
#include "tst_AtspiDesktop.moc"
