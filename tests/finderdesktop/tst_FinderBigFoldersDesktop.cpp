#include "AppSettings.h"
#include "AtspiElements.h"
#include "BrisknavState.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "DialogMoveProbes.h"
#include "FinderDesktopFixture.h"
#include "FileDialogs.h"
#include "FileManagerBridge.h"
#include "FinderBridge.h"
#include "FinderListing.h"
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

// Thunar windows on folders of thousands of files, at the sizes users keep: a click on either
// window moves the chooser to its folder, ten times in a row, whatever the rows the file manager
// and the chooser hold.
class FinderBigFoldersDesktopTest : public QObject, test::FinderDesktopFixture
{
    Q_OBJECT
    bool folderOf(const QString &name, int files) const
    {
        for (int i = 0; i < files; ++i)
            if (!test::writeFile(QDir(home(name)).filePath(QStringLiteral("file %1.txt").arg(i)), {}))
                return false;
        return true;
    }

    // What the file manager's listing holds now, as lines. It is read through the state's own
    // listing, as the program's hover card reads it while the pointer crosses a window: a click
    // on a file manager still busy after the press falls back on what it said before.
    static QString listingText(FinderListing &listing)
    {
        std::optional<FinderListOutcome> answer;
        listing.list([&](const FinderListOutcome &outcome) { answer = outcome; });
        if (!test::waitUntil([&] { return answer.has_value(); }) || !*answer)
            return QStringLiteral("(no listing)");
        QString text;
        for (const FinderEntry &entry : (*answer)->entries)
            text += QStringLiteral("\"%1\" %2 %3,%4 %5x%6\n")
                        .arg(entry.name, entry.path)
                        .arg(entry.frame ? entry.frame->x() : -1)
                        .arg(entry.frame ? entry.frame->y() : -1)
                        .arg(entry.frame ? entry.frame->width() : -1)
                        .arg(entry.frame ? entry.frame->height() : -1);
        return text;
    }

    // A second Thunar hands its folder to the first, which opens the window: it is found by its
    // title.
    static std::optional<DesktopWindow> windowOn(const QString &folderName)
    {
        for (const DesktopWindow &window : windowList().freshWindows())
            if (FinderBridge::isFileManager(window.program) && window.title.startsWith(folderName + QLatin1Char(' ')))
                return window;
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startSession(), qPrintable(m_session->error()));
        QVERIFY(folderOf(QStringLiteral("Two thousand"), 2000));
        QVERIFY(folderOf(QStringLiteral("Twenty thousand"), 20000));
        QVERIFY(m_session->useThunarListView(false)); // each folder in a window of its own
        QVERIFY(installDesktop(Bridge::thunar));
    }
    void cleanupTestCase() { uninstallDesktop(); }

    void tenClicksInARowEachMoveTheChooser()
    {
        const QStringList folders{QStringLiteral("Two thousand"), QStringLiteral("Twenty thousand")};
        QList<qint64> thunars;
        const auto endThunars = qScopeGuard([&] {
            for (qint64 pid : std::as_const(thunars))
                m_session->end(pid);
        });
        QList<DesktopWindow> windows;
        for (int i = 0; i < folders.size(); ++i) {
            thunars << m_session->start(QStringLiteral("thunar"), {home(folders[i])});
            std::optional<DesktopWindow> window;
            QVERIFY2(test::waitUntil([&] {
                         return (window = windowOn(folders[i]))
                             && test::listedEntry(m_thunar.get(), home(folders[i])).has_value();
                     }, 60s),
                     qPrintable(m_session->log(thunars.last())));
            const QString id = QString::number(window->id);
            QVERIFY(m_session->run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id, QStringLiteral("560"),
                                                               QStringLiteral("340")})
                        .succeeded());
            QVERIFY(m_session
                        ->run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), id, QStringLiteral("660"),
                                                          QString::number(20 + 400 * i)})
                        .succeeded());
            QVERIFY(test::waitUntil([&] {
                window = windowList().windowWithId(window->id);
                return window && window->frame.left() >= 620;
            }));
            windows << *window;
        }
        // The chooser starts in the biggest folder, so the first click has it leave a full list.
        const qint64 zenity = m_session->start(
            QStringLiteral("zenity"),
            {QStringLiteral("--file-selection"), QStringLiteral("--filename=") + home(folders.last() + '/')});
        const auto endZenity = qScopeGuard([&] { m_session->end(zenity); });
        DefaultsStore store(home(QStringLiteral("config/big.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(test::chooserAtTheLeft(*m_session, state, zenity), qPrintable(m_session->log(zenity)));

        // Thunar fills a big folder's list for a while after it shows the window, and answers
        // late for seconds once the pointer first comes over the list or a click lands on it.
        // The user clicks as soon as the file manager has named both windows once, while it may
        // still be busy: a click waits for its answer, or goes by what it said just before.
        for (const DesktopWindow &window : std::as_const(windows))
            QVERIFY(m_session
                        ->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                          QString::number(window.frame.center().x()),
                                                          QString::number(window.frame.center().y())})
                        .succeeded());
        QVERIFY(test::waitUntil(
            [&] {
                const QString listed = listingText(state.listing());
                return listed.contains(QStringLiteral("\"Two thousand\""))
                    && listed.contains(QStringLiteral("\"Twenty thousand\""));
            },
            180s));
        for (int click = 0; click < 10; ++click) {
            const int i = click % 2;
            const QString folder = home(folders[i]);
            QVERIFY(test::clickAt(*m_session, windows[i].frame.center()));
            QString why;
            QVERIFY2(test::reportsMove(state, folder, &why),
                     qPrintable(QStringLiteral("click %1 on %2\n").arg(click + 1).arg(folders[i]) + why + QLatin1Char('\n')
                                + listingText(state.listing())));
            QVERIFY(test::waitUntil([&] { return fileDialogFolder(state.activeDialog()->dialog) == folder; }));
            state.tick();
        }
        QVERIFY2(m_session->isRunning(zenity), qPrintable(m_session->log(zenity)));
    }
};

QTEST_GUILESS_MAIN(FinderBigFoldersDesktopTest)
#include "tst_FinderBigFoldersDesktop.moc"
