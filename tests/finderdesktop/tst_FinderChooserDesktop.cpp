#include "AppSettings.h"
#include "AtspiElements.h"
#include "BrisknavState.h"
#include "DefaultsStore.h"
#include "DesktopElements.h"
#include "DesktopSession.h"
#include "DialogMoveProbes.h"
#include "FinderDesktopFixture.h"
#include "FileDialogs.h"
#include "FileManagerBridge.h"
#include "FinderBridge.h"
#include "PlatformDesktop.h"
#include "SessionPermissions.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "WindowList.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// What a move leaves in a real GTK chooser (zenity) besides the folder it shows: nothing the
// move opened stays open, so the user's next click on a file manager moves the dialog again.
class FinderChooserDesktopTest : public QObject, test::FinderDesktopFixture
{
    Q_OBJECT
    // The chooser's program's windows other than the chooser that show (a completion list is a
    // window of its own), as lines for a failure message; "" for none.
    static QString otherShownWindows(qint64 pid, const FileDialog &dialog)
    {
        QString text;
        const AXElementRef application = desktopElements().application(pid, 2s);
        for (const AXElementRef &window : axElements(application, ax::children))
            if (!axEqual(window, dialog.window) && axBool(window, ax::showing).value_or(false))
                text += test::treeText(window);
        return text;
    }

    // The texts of the chooser's shown text fields.
    static QStringList shownTexts(const FileDialog &dialog)
    {
        QStringList texts;
        axFind(dialog.window, [&](const AXElementRef &e) {
            if (axString(e, ax::roleName) == QStringLiteral("text") && axBool(e, ax::showing).value_or(false))
                texts << axString(e, ax::value).value_or(QStringLiteral("?"));
            return false;
        });
        return texts;
    }

    // A Thunar window on `folder` at the right of the screen; its pid.
    qint64 thunarOn(const QString &folder, std::optional<DesktopWindow> *window)
    {
        const qint64 pid = m_session->start(QStringLiteral("thunar"), {home(folder)});
        const bool shown = test::waitUntil([&] {
            for (const DesktopWindow &listed : windowList().freshWindows())
                if (listed.pid == pid && FinderBridge::isFileManager(listed.program))
                    *window = listed;
            return window->has_value() && test::listedEntry(m_thunar.get(), home(folder)).has_value();
        });
        if (!shown)
            return pid;
        const QString id = QString::number((*window)->id);
        m_session->run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), id, QStringLiteral("640"),
                                                   QStringLiteral("60")});
        test::waitUntil([&] {
            *window = windowList().windowWithId((*window)->id);
            return *window && (*window)->frame.left() >= 600;
        });
        return pid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startSession(), qPrintable(m_session->error()));
        for (const char *file : {"Alpha/a.txt", "Beta/Gamebook.txt", "Beta/Gamut.txt", "Beta/Games.txt"})
            QVERIFY(test::writeFile(home(QString::fromLatin1(file)), "x"));
        QVERIFY(m_session->useThunarListView());
        QVERIFY(installDesktop(Bridge::thunar));
    }
    void cleanupTestCase() { uninstallDesktop(); }

    // A Save chooser with a short name typed, which the new folder's files begin with: after a
    // click moves it, no completion list is left open under the name, the name is the user's,
    // and a second click moves it again (here to the folder it shows, which leaves no location
    // field open either).
    void aMoveLeavesNoCompletionListOpen()
    {
        std::optional<DesktopWindow> window;
        const qint64 thunar = thunarOn(QStringLiteral("Beta"), &window);
        const auto endThunar = qScopeGuard([&] { m_session->end(thunar); });
        QVERIFY2(window, qPrintable(m_session->log(thunar)));
        const qint64 zenity = m_session->start(
            QStringLiteral("zenity"), {QStringLiteral("--file-selection"), QStringLiteral("--save"),
                                       QStringLiteral("--filename=") + home(QStringLiteral("Alpha/"))});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/popup.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(test::chooserAtTheLeft(*m_session, state, zenity), qPrintable(m_session->log(zenity)));
        const FileDialog dialog = state.activeDialog()->dialog;
        // Typed with the keyboard into the name field, which has the focus.
        QCOMPARE(windowList().activeWindow(), state.activeDialog()->window);
        QVERIFY(m_session->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Gam")}).succeeded());
        QVERIFY2(test::waitUntil([&] { return shownTexts(dialog) == QStringList{QStringLiteral("Gam")}; }),
                 qPrintable(shownTexts(dialog).join(QLatin1Char('|'))));

        const QString beta = home(QStringLiteral("Beta"));
        for (int click = 1; click <= 2; ++click) {
            QVERIFY(test::clickAt(*m_session, window->frame.center()));
            QString why;
            QVERIFY2(test::reportsMove(state, beta, &why),
                     qPrintable(QStringLiteral("click %1\n").arg(click) + why + otherShownWindows(zenity, dialog)));
            QVERIFY(test::waitUntil([&] { return fileDialogFolder(dialog) == beta; }, 10s));
            // Past the time the chooser takes to open its list.
            QTest::qWait(1000);
            const QString others = otherShownWindows(zenity, dialog);
            QVERIFY2(others.isEmpty(), qPrintable(QStringLiteral("click %1\n").arg(click) + others));
            QCOMPARE(shownTexts(dialog), QStringList{QStringLiteral("Gam")});
            // The user types on in the name field.
            const std::optional<AXElementRef> focused
                = axElement(desktopElements().application(zenity, 2s), ax::focusedElement);
            QVERIFY(focused && axString(*focused, ax::value) == QStringLiteral("Gam"));
            state.tick();
        }
        QVERIFY2(m_session->isRunning(zenity), qPrintable(m_session->log(zenity)));
    }

    // An Open chooser moved to the folder it shows already keeps its path bar: no location
    // field is left open with the typed path in it.
    void aMoveToTheShownFolderLeavesNoFieldOpen()
    {
        const QString alpha = home(QStringLiteral("Alpha"));
        const qint64 zenity = m_session->start(
            QStringLiteral("zenity"), {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + alpha + '/'});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/same.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(test::tracksDialogOf(state, zenity), qPrintable(m_session->log(zenity)));
        const FileDialog dialog = state.activeDialog()->dialog;
        QVERIFY(test::waitUntil([&] { return fileDialogFolder(dialog) == alpha; }));
        FinderEntry entry;
        entry.index = 1;
        entry.name = QStringLiteral("Alpha");
        entry.path = alpha;
        state.switchDialog(entry);
        QString why;
        QVERIFY2(test::reportsMove(state, alpha, &why), qPrintable(why));
        QTest::qWait(500);
        QVERIFY2(shownTexts(dialog).isEmpty(), qPrintable(shownTexts(dialog).join(QLatin1Char('|'))));
        QCOMPARE(fileDialogFolder(dialog), alpha);
    }
};

QTEST_GUILESS_MAIN(FinderChooserDesktopTest)
#include "tst_FinderChooserDesktop.moc"
